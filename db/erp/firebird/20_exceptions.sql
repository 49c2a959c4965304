/*
 * iTavarix ERP stand-in: exceptions raised by the triggers.
 *
 * Firebird reports the exception's name and then its message. Client libraries do not all show
 * the name, and the integrator classifies refusals by words of the text it gets, so every message
 * starts with the exception's own name.
 */

CREATE EXCEPTION EXC_PROD_DIVERSOS
    'EXC_PROD_DIVERSOS: produto não cadastrado e a regra da empresa não permite incluí-lo como diversos.';

CREATE EXCEPTION EXC_NAO_TEM_CONTROLE_FISCAL
    'EXC_NAO_TEM_CONTROLE_FISCAL: não existe controle fiscal para a loja.';

CREATE EXCEPTION EXC_TES_CONFERIDA
    'EXC_TES_CONFERIDA: tesouraria já conferida para esta loja, PDV e data.';

CREATE EXCEPTION EXC_EXISTE_CUPOM
    'EXC_EXISTE_CUPOM: movimento do cupom já existe na tesouraria.';

CREATE EXCEPTION EXC_FLUXO_EXISTENTE
    'EXC_FLUXO_EXISTENTE: título já existente no financeiro para este cupom e parcela.';

CREATE EXCEPTION EXC_CLIENTE_EXISTE
    'EXC_CLIENTE_EXISTE: cliente já existe com este código.';

CREATE EXCEPTION EXC_CLIENTE_LOJA_EXISTE
    'EXC_CLIENTE_LOJA_EXISTE: cliente já existe nesta loja.';

COMMIT;
