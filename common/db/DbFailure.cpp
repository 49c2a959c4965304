/*
 * Carries a database failure as an exception and gives a handler the two texts it shows for a
 * caught exception. A DbFailure answers with the class name it holds; another exception answers
 * with its C++ type name, demangled where the compiler's ABI header is present.
 */
#include "db/DbFailure.h"

#include <cstdlib>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define VARNO_HAS_CXXABI 1
#endif

DbFailure::DbFailure(const QString& mensagem, const QString& sql)
    : std::runtime_error(mensagem.toStdString()), classe(sqlClass()), mensagem(mensagem), sql(sql) {}

DbFailure DbFailure::ofClass(const QString& classe, const QString& mensagem, const QString& sql) {
    DbFailure f(mensagem, sql);
    f.classe = classe;
    return f;
}

namespace {

// The type's name as written in the source.
QString typeName(const std::type_info& type) {
#ifdef VARNO_HAS_CXXABI
    int status = 0;
    // The demangler allocates the name with malloc, hence the free() below; when it fails, the raw
    // name is used.
    char* nome = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString resultado = status == 0 && nome ? QString::fromLatin1(nome) : QString::fromLatin1(type.name());
    std::free(nome);
    return resultado;
#else
    // MSVC's names are already readable, with the kind of type before them ("class std::runtime_error").
    QString nome = QString::fromLatin1(type.name());
    for (const QLatin1String prefixo : {QLatin1String("class "), QLatin1String("struct ")})
        if (nome.startsWith(prefixo))
            return nome.mid(prefixo.size());
    return nome;
#endif
}

} // namespace

QString exceptionClassName(const std::exception& e) {
    // A failure made by ofClass() thus shows the class given there, not "DbFailure".
    if (const auto* falha = dynamic_cast<const DbFailure*>(&e))
        return falha->classe;
    return typeName(typeid(e));
}

QString exceptionText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
