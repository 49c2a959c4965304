/*
 * Builds the master data of a simulated supermarket chain in memory, once, in the constructor;
 * afterwards the object is only read. Stores, taxations, payment data, banks and holidays come
 * from fixed tables, while products and then customers are drawn from one random stream with a
 * fixed seed, so two runs give the same rows. The complete profile is appended to the basic
 * payment lists and takes no random numbers, which leaves products and customers unchanged. The
 * lookups search these lists by code or key and throw when nothing matches; operators are derived
 * from the stores on each call.
 */
#include "Catalogue.h"

#include "Documents.h"
#include "Rng.h"

#include <QSet>

#include <stdexcept>

namespace {

// The catalogue's own stream: fixed, so that master data never depend on the seed of the sales.
constexpr quint64 kCatalogueSeed = 20240601;

// The chain's CNPJ root; each store is a branch of the same company.
const QString kCompanyRoot = QStringLiteral("47960950");

struct City {
    int code;
    const char* name;
};
// Stores take their city from this list by number, so reordering it moves existing stores to other
// cities. The first entry is also the city of the central office.
const City kCities[] = {{3550308, "SAO PAULO"},  {3509502, "CAMPINAS"},       {3548500, "SANTOS"},
                        {3552205, "SOROCABA"},   {3543402, "RIBEIRAO PRETO"}, {3549904, "SAO JOSE DOS CAMPOS"},
                        {3525904, "JUNDIAI"},    {3518800, "GUARULHOS"},      {3534401, "OSASCO"},
                        {3538709, "PIRACICABA"}, {3501608, "AMERICANA"},      {3551009, "SAO VICENTE"}};

// Taxation codes, shared by the point of sale and the ERP.
enum Tax { T18 = 1, T12 = 2, T7 = 3, Exempt = 4, Substitution = 5, NotTaxed = 6 };

// A row from which several products are made. Product codes and random draws follow the order of
// the rows, so inserting one in the middle renumbers every later product, and even a row added at
// the end shifts the draws used for customers.
struct BaseItem {
    const char* name;
    qint64 price; // cents
    int taxation;
    bool weighed;
};

// Typical items of a supermarket with their usual taxation in São Paulo.
const BaseItem kItems[] = {
    {"ARROZ TIPO 1 5KG", 2490, T7, false},
    {"FEIJAO CARIOCA 1KG", 789, T7, false},
    {"ACUCAR REFINADO 1KG", 459, T7, false},
    {"CAFE TORRADO MOIDO 500G", 1690, T7, false},
    {"OLEO DE SOJA 900ML", 699, T12, false},
    {"MACARRAO ESPAGUETE 500G", 429, T7, false},
    {"FARINHA DE TRIGO 1KG", 549, T7, false},
    {"SAL REFINADO 1KG", 249, T7, false},
    {"LEITE UHT INTEGRAL 1L", 489, T7, false},
    {"MARGARINA 500G", 899, T12, false},
    {"MOLHO DE TOMATE 340G", 269, T18, false},
    {"BISCOITO RECHEADO 140G", 319, T18, false},
    {"ACHOCOLATADO 400G", 849, T18, false},
    {"IOGURTE MORANGO 170G", 259, T12, false},
    {"QUEIJO MUSSARELA KG", 4490, T12, true},
    {"PRESUNTO FATIADO KG", 3290, T12, true},
    {"PAO FRANCES KG", 1599, T7, true},
    {"CARNE BOVINA ACEM KG", 3499, T7, true},
    {"FRANGO INTEIRO CONGELADO KG", 1199, T7, true},
    {"LINGUICA TOSCANA KG", 2199, T7, true},
    {"BANANA PRATA KG", 699, Exempt, true},
    {"TOMATE KG", 899, Exempt, true},
    {"BATATA KG", 599, Exempt, true},
    {"CEBOLA KG", 549, Exempt, true},
    {"MACA GALA KG", 999, Exempt, true},
    {"ALFACE CRESPA UN", 299, Exempt, false},
    {"OVOS BRANCOS DZ", 1190, Exempt, false},
    {"CENOURA KG", 499, Exempt, true},
    {"REFRIGERANTE COLA 2L", 999, Substitution, false},
    {"CERVEJA LATA 350ML", 389, Substitution, false},
    {"AGUA MINERAL 1,5L", 289, Substitution, false},
    {"SUCO DE UVA 1L", 1290, Substitution, false},
    {"CIGARRO MACO", 1100, Substitution, false},
    {"SORVETE 1,5L", 2190, Substitution, false},
    {"DETERGENTE LIQUIDO 500ML", 249, T18, false},
    {"SABAO EM PO 1KG", 1490, T18, false},
    {"AMACIANTE 2L", 1390, T18, false},
    {"DESINFETANTE 2L", 1090, T18, false},
    {"PAPEL HIGIENICO 12 ROLOS", 2190, T18, false},
    {"SABONETE 85G", 229, T18, false},
    {"CREME DENTAL 90G", 549, T18, false},
    {"XAMPU 350ML", 1599, T18, false},
    {"ESPONJA DE ACO", 399, T18, false},
    {"PILHA ALCALINA AA", 1290, T18, false},
    {"RACAO PARA CAES 1KG", 1890, T18, false},
    {"CARVAO VEGETAL 3KG", 1990, T18, false},
    {"SACOLA RETORNAVEL", 399, NotTaxed, false},
    {"JORNAL DO DIA", 450, NotTaxed, false},
};

const char* const kBrands[] = {"BOA COMPRA", "TIO JOAO",  "DONA BENTA", "SANTA AMALIA", "NOVA ERA",
                               "VALE VERDE", "BOM GOSTO", "PREMIUM",    "DO SITIO",     "PRIMOR"};

// The sizes of the two name lists set the range of the draws, so adding a name can change the
// customers already generated.
const char* const kFirstNames[] = {"ANA",    "BRUNO",  "CARLA",   "DANIEL", "EDUARDO", "FERNANDA", "GABRIEL",
                                   "HELENA", "IGOR",   "JULIANA", "LUCAS",  "MARIANA", "NATALIA",  "OTAVIO",
                                   "PAULA",  "RAFAEL", "SILVIA",  "TIAGO",  "VANESSA", "WAGNER"};
const char* const kLastNames[] = {"SILVA",   "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES",
                                  "PEREIRA", "LIMA",   "GOMES",    "COSTA", "RIBEIRO",   "MARTINS",  "CARVALHO"};
const char* const kCompanies[] = {"PADARIA PAO DOURADO LTDA",  "RESTAURANTE SABOR CASEIRO LTDA",
                                  "LANCHONETE DO PORTO ME",    "ESCOLA PEQUENO PRINCIPE LTDA",
                                  "CLINICA BEM ESTAR LTDA",    "OFICINA DUAS RODAS ME",
                                  "CONSTRUTORA ALICERCE LTDA", "HOTEL BELA VISTA LTDA"};

// Returns count random digits, for a count of at least 1, taking one draw per digit. Changing the
// number of draws here would alter everything generated later from the same stream.
QString digits(Rng& rng, int count) {
    QString s;
    s += QChar('1' + int(rng.between(0, 8))); // no leading zero: the point of sale keeps documents as numbers
    while (s.size() < count)
        s += QChar('0' + int(rng.between(0, 9)));
    return s;
}

} // namespace

Catalogue::Catalogue(int storeCount, bool complete, int firstStore) {
    Rng rng{kCatalogueSeed};

    for (int s = firstStore; s < firstStore + storeCount; ++s) {
        // The list is reused in a circle: with 12 cities, store 1 and store 13 both give index 0,
        // SAO PAULO.
        const City& city = kCities[(s - 1) % std::size(kCities)];
        Store st;
        st.code = s;
        // Eight digits of root and four of branch make the 12-digit base, to which the check
        // digits are added. Store 7 becomes branch 0007. The office below uses branch 0100, so a
        // store numbered 100 would share its CNPJ; this is why store codes have to stay within
        // kMaxStores.
        st.cnpj = Documents::cnpj(kCompanyRoot + QStringLiteral("%1").arg(s, 4, 10, QChar('0')));
        st.companyName = QStringLiteral("COMERCIAL DE ALIMENTOS BOA COMPRA LTDA");
        st.tradeName = QStringLiteral("BOA COMPRA %1 - LJ %2").arg(QString::fromLatin1(city.name)).arg(s).left(35);
        st.cityCode = city.code;
        st.state = QStringLiteral("SP");
        m_stores.append(st);
    }
    // Kept outside m_stores, so loops over the stores, and the operators made from them, do not
    // include the office.
    m_office = {kCentralOffice,
                Documents::cnpj(kCompanyRoot + QStringLiteral("0100")),
                QStringLiteral("COMERCIAL DE ALIMENTOS BOA COMPRA LTDA"),
                QStringLiteral("BOA COMPRA ESCRITORIO CENTRAL"),
                kCities[0].code,
                QStringLiteral("SP")};

    // The taxation of every item in kItems must have an entry here, or taxation() throws for its
    // products. The rate 1800 means 18.00%; the untaxed situations have rate 0 and no summary
    // slot.
    m_taxations = {
        {T18, QStringLiteral("TRIBUTADO 18%"), QStringLiteral("000"), 0, 1800, QStringLiteral("0"),
         QStringLiteral("18% Tributado")},
        {T12, QStringLiteral("TRIBUTADO 12%"), QStringLiteral("000"), 0, 1200, QStringLiteral("1"),
         QStringLiteral("12% Tributado")},
        {T7, QStringLiteral("TRIBUTADO 7%"), QStringLiteral("000"), 0, 700, QStringLiteral("2"),
         QStringLiteral("7% Tributado")},
        {Exempt, QStringLiteral("ISENTO"), QStringLiteral("040"), 1, 0, QString(), QStringLiteral("Isento")},
        {Substitution, QStringLiteral("SUBSTITUICAO TRIBUTARIA"), QStringLiteral("060"), 3, 0, QString(),
         QStringLiteral("Substituição")},
        {NotTaxed, QStringLiteral("NAO TRIBUTADO"), QStringLiteral("041"), 6, 0, QString(),
         QStringLiteral("Não Tributado")},
    };

    // Products: brand variants of every item, mostly EAN-13, some EAN-8 and, for bulk and weighed goods,
    // the short internal codes the store prints on its own labels.
    QSet<QString> usedCodes;
    // Product codes run from 1 without gaps. Internal codes have a counter of their own, starting
    // at 1001, which also advances when a candidate is rejected.
    int code = 1;
    int internal = 1001;
    for (const BaseItem& item : kItems) {
        // Weighed items get two variants without using a draw; the others get 4 to 9.
        const int variants = item.weighed ? 2 : int(rng.between(4, 9));
        for (int v = 0; v < variants; ++v) {
            Product p;
            p.code = code++;
            // The code has already been incremented here, and it grows together with v, so the
            // brand index moves by two per variant: the first product has v = 0 and code = 2,
            // giving DONA BENTA, and the second has 1 and 3, giving index 4, NOVA ERA.
            p.description =
                QStringLiteral("%1 %2")
                    .arg(QString::fromLatin1(item.name), QString::fromLatin1(kBrands[(v + code) % std::size(kBrands)]))
                    .left(60);
            // Varies the base price by up to a fifth either way, in whole cents: 2490 gives 1992
            // to 2988. The division rounds down, so 249 varies by 49.
            p.price = item.price + rng.between(-item.price / 5, item.price / 5);
            p.taxation = item.taxation;
            p.weighed = item.weighed;
            // Repeats until the code is unused. The comparison uses the form padded to 13 digits,
            // because two codes that differ only in leading zeros would be the same in the ERP.
            // For goods not weighed, about 8% get an internal code, 12% of the rest an EAN-8 (789,
            // four digits and a check digit) and the others an EAN-13 (789, nine digits and a
            // check digit).
            do {
                if (item.weighed || rng.percent(8))
                    p.ean = QString::number(internal++);
                else if (rng.percent(12))
                    p.ean = Documents::ean(QStringLiteral("789") + digits(rng, 4));
                else
                    p.ean = Documents::ean(QStringLiteral("789") + digits(rng, 9));
            } while (usedCodes.contains(p.erpEan()));
            usedCodes.insert(p.erpEan());
            m_products.append(p);
        }
    }

    // These four conditions are the ones the basic methods below refer to; a method with another
    // condition code needs its entry here or in the complete profile.
    m_conditions = {
        {1, QStringLiteral("A VISTA"), QStringLiteral("VENCIMENTO NA DATA DA VENDA")},
        {2, QStringLiteral("DIAS CORRIDOS"), QStringLiteral("EMISSAO + N DIAS")},
        {8, QStringLiteral("DIA FIXO"), QStringLiteral("DIA FIXO DO MES, COM FECHAMENTO")},
        {12, QStringLiteral("DIAS UTEIS"), QStringLiteral("N DIAS UTEIS APOS A EMISSAO")},
    };

    // The numbers after the kind are condition, its value, base day, grace days and fee. The debit
    // card thus has condition 12 with value 1, one business day, and a fee of 1.20%; the credit
    // card has 30 running days and 2.90%.
    m_methods = {
        {kKeyCash, 1, QStringLiteral("DINHEIRO"), PaymentKind::Cash, 1, 0, 0, 0, 0, QString()},
        {kKeyCheque, 2, QStringLiteral("CHEQUE"), PaymentKind::Cheque, 2, 0, 0, 0, 0, QString()},
        {kKeyDebit, 3, QStringLiteral("CARTAO DE DEBITO"), PaymentKind::Card, 12, 1, 0, 0, 120,
         QStringLiteral("VISA ELECTRON/MAESTRO")},
        {kKeyCredit, 4, QStringLiteral("CARTAO DE CREDITO"), PaymentKind::Card, 2, 30, 0, 0, 290,
         QStringLiteral("VISA/MASTERCARD/ELO")},
        {kKeyAgreement, 5, QStringLiteral("CONVENIO EMPRESA"), PaymentKind::Agreement, 8, 10, 25, 3, 0, QString()},
        {kKeyVoucher, 6, QStringLiteral("VALE COMPRAS"), PaymentKind::Voucher, 1, 0, 0, 0, 0, QString()},
    };
    // Must come after the two assignments above: it appends to the lists, and a later assignment
    // would discard what it added.
    if (complete)
        addCompleteProfile();

    m_banks = {{1, QStringLiteral("BANCO DO BRASIL S.A.")},
               {33, QStringLiteral("BANCO SANTANDER (BRASIL) S.A.")},
               {104, QStringLiteral("CAIXA ECONOMICA FEDERAL")},
               {237, QStringLiteral("BANCO BRADESCO S.A.")},
               {341, QStringLiteral("ITAU UNIBANCO S.A.")},
               {748, QStringLiteral("BANCO COOPERATIVO SICREDI S.A.")},
               {756, QStringLiteral("BANCO COOPERATIVO DO BRASIL S.A. - SICOOB")}};

    // Day first, then month: {21, 4} is 21 April. An entry has no year, so holidays that move with
    // Easter cannot be expressed in this list.
    m_holidays = {{1, 1, QStringLiteral("CONFRATERNIZACAO UNIVERSAL")},
                  {21, 4, QStringLiteral("TIRADENTES")},
                  {1, 5, QStringLiteral("DIA DO TRABALHO")},
                  {7, 9, QStringLiteral("INDEPENDENCIA DO BRASIL")},
                  {12, 10, QStringLiteral("NOSSA SENHORA APARECIDA")},
                  {2, 11, QStringLiteral("FINADOS")},
                  {15, 11, QStringLiteral("PROCLAMACAO DA REPUBLICA")},
                  {20, 11, QStringLiteral("DIA NACIONAL DE ZUMBI E DA CONSCIENCIA NEGRA")},
                  {25, 12, QStringLiteral("NATAL")}};

    // Customers: the cash customer of the company rule, people who pay by cheque or through their
    // employer's agreement, and companies that pay by cheque.
    m_customers.append({kCashCustomer, QStringLiteral("CLIENTE A VISTA"), Documents::cpf(digits(rng, 9)), 0, false});
    // Shared by both loops below, which draw again until the document is new. A CPF has 11 digits
    // and a CNPJ 14, so people and companies cannot clash with each other. Names are not checked
    // and may repeat.
    QSet<QString> usedDocs;
    for (int c = 2; c <= 31; ++c) {
        Customer cu;
        cu.code = c;
        cu.name = QStringLiteral("%1 %2 %3")
                      .arg(QString::fromLatin1(kFirstNames[rng.between(0, std::size(kFirstNames) - 1)]),
                           QString::fromLatin1(kLastNames[rng.between(0, std::size(kLastNames) - 1)]),
                           QString::fromLatin1(kLastNames[rng.between(0, std::size(kLastNames) - 1)]));
        do
            cu.document = Documents::cpf(digits(rng, 9));
        while (usedDocs.contains(cu.document));
        usedDocs.insert(cu.document);
        // Every third person, codes 3, 6 and so on up to 30, belongs to an agreement numbered 1 to
        // 4. Even codes also get a due day of their own: customer 6 has agreement 3 with it,
        // customer 9 has agreement 2 without it. The others keep agreement 0.
        if (c % 3 == 0) {
            cu.agreement = 1 + c % 4;
            cu.ownCondition = c % 2 == 0;
        }
        m_customers.append(cu);
    }
    // Codes start at 40, clear of the people's 2 to 31. Eight digits plus branch 0001 and the
    // check digits make 14, the length by which company() recognises a company.
    for (int c = 0; c < int(std::size(kCompanies)); ++c) {
        Customer cu;
        cu.code = 40 + c;
        cu.name = QString::fromLatin1(kCompanies[c]);
        do
            cu.document = Documents::cnpj(digits(rng, 8) + QStringLiteral("0001"));
        while (usedDocs.contains(cu.document));
        usedDocs.insert(cu.document);
        m_customers.append(cu);
    }
}

// Expects the basic lists to be filled already and is meant to run once: a second call would
// append the same keys again, and the lookups would still return the first ones.
void Catalogue::addCompleteProfile() {
    m_conditions += {
        {3, QStringLiteral("DIAS DA ENTRADA"), QStringLiteral("ENTRADA + N DIAS")},
        {4, QStringLiteral("FORA A SEMANA"), QStringLiteral("FIM DA SEMANA + N DIAS")},
        {5, QStringLiteral("FORA A QUINZENA"), QStringLiteral("FIM DA QUINZENA + N DIAS")},
        {6, QStringLiteral("FORA O MES"), QStringLiteral("FIM DO MES + N DIAS")},
        {7, QStringLiteral("FORA O DECENDIO"), QStringLiteral("FIM DO DECENDIO + N DIAS")},
        {9, QStringLiteral("OUTRA"), QStringLiteral("EMISSAO + N DIAS")},
        {14, QStringLiteral("DIA UTIL FIXO"), QStringLiteral("N-ESIMO DIA UTIL DO MES SEGUINTE")},
    };
    // Condition 12 with value 2, two business days, and a fee of 3.50%.
    PaymentMethod meal{kKeyMealCard,
                       7,
                       QStringLiteral("CARTAO ALIMENTACAO"),
                       PaymentKind::Card,
                       12,
                       2,
                       0,
                       0,
                       350,
                       QStringLiteral("ALIMENTACAO")};
    meal.synthetic = true;
    PaymentMethod syntheticAgreement{kKeySyntheticAgreement,
                                     8,
                                     QStringLiteral("CONVENIO SINTETICO"),
                                     PaymentKind::Agreement,
                                     6,
                                     10,
                                     0,
                                     0,
                                     0,
                                     QString()};
    syntheticAgreement.synthetic = true;
    m_methods += {meal, syntheticAgreement};
    // One agreement per condition kind and base day of the due-date rules; some with grace days.
    struct Rule {
        int condition, value, baseDay, grace;
    };
    // A rule's position decides its key: the 14 rows take keys 10 to 23, and {8, 5, 20, 0}, the
    // ninth, becomes key 18 with the description "CONVENIO COND 8/5/20". Add new rules at the end
    // so that existing keys stay put.
    const Rule rules[] = {{1, 0, 0, 0},  {2, 30, 0, 0},  {3, 15, 0, 0}, {4, 7, 0, 0},  {5, 10, 0, 0},
                          {6, 10, 0, 0}, {7, 5, 0, 2},   {8, 10, 0, 5}, {8, 5, 20, 0}, {12, 5, 0, 0},
                          {12, 5, 6, 0}, {12, 3, 17, 0}, {14, 3, 8, 0}, {9, 30, 0, 0}};
    int key = kKeyFirstCondition;
    for (const Rule& r : rules) {
        // The key serves as entity number too. Grace days are not part of the description.
        m_methods.append({key, key,
                          QStringLiteral("CONVENIO COND %1/%2/%3").arg(r.condition).arg(r.value).arg(r.baseDay),
                          PaymentKind::Agreement, r.condition, r.value, r.baseDay, r.grace, 0, QString()});
        ++key;
    }
}

// Leaves out the synthetic agreement, key 8, although it is of the same kind. The result follows
// the order of m_methods: just 5 in the basic catalogue, then 10 to 23 as well in the complete
// one.
QList<int> Catalogue::agreementKeys() const {
    QList<int> keys;
    for (const PaymentMethod& m : m_methods)
        if (m.kind == PaymentKind::Agreement && !m.synthetic)
            keys.append(m.key);
    return keys;
}

// Builds a new list on each call, six operators per store. Store 3 gives cashiers 301 to 305 and
// supervisor 390; the offsets stay below 100, so stores do not overlap.
QList<Catalogue::Operator> Catalogue::operators() const {
    QList<Operator> list;
    for (const Store& s : m_stores) {
        for (int n = 1; n <= 5; ++n)
            list.append({cashier(s.code, n), QStringLiteral("OPERADOR %1 LOJA %2").arg(n).arg(s.code)});
        list.append({supervisor(s.code), QStringLiteral("SUPERVISOR LOJA %1").arg(s.code)});
    }
    return list;
}

// The reference points into this catalogue and must not outlive it. The central office is not
// searched, so its code throws unless a store has the same number; use centralOffice() for it.
const Catalogue::Store& Catalogue::store(int code) const {
    for (const Store& s : m_stores)
        if (s.code == code)
            return s;
    throw std::out_of_range("store");
}

const Catalogue::Taxation& Catalogue::taxation(int code) const {
    for (const Taxation& t : m_taxations)
        if (t.code == code)
            return t;
    throw std::out_of_range("taxation");
}

// Keys of the complete profile, such as kKeyMealCard, throw in a catalogue built without it.
const Catalogue::PaymentMethod& Catalogue::paymentMethod(int key) const {
    for (const PaymentMethod& m : m_methods)
        if (m.key == key)
            return m;
    throw std::out_of_range("payment method");
}

// Store 7 with PDV 12 gives 900700012. The widths pad but do not cut, so a store above 999 or a
// PDV above 99999 would make the serial longer than nine digits.
QString Catalogue::satSerial(int store, int pdv) {
    // Nine digits, as inside the CF-e access key.
    return QStringLiteral("9%1%2").arg(store, 3, 10, QChar('0')).arg(pdv, 5, 10, QChar('0'));
}
