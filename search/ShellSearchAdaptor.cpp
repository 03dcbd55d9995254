#include "ShellSearchAdaptor.h"

#include "SearchService.h"

#include <QDBusMetaType>

namespace {

// The shell splits what was typed at its blanks; the expression is the
// terms with one blank between them.
QByteArray Query(const QStringList& terms) { return terms.join(QLatin1Char(' ')).toUtf8(); }

} // namespace

CShellSearchAdaptor::CShellSearchAdaptor(QObject* parent, CSearchService* service)
    : QDBusAbstractAdaptor(parent), m_pService(service)
{
}

void CShellSearchAdaptor::RegisterTypes() { qDBusRegisterMetaType<QList<QVariantMap>>(); }

QStringList CShellSearchAdaptor::GetInitialResultSet(const QStringList& terms)
{
    m_pService->Touch();
    SearchAnswer answer;
    if (!m_pService->Answer(Query(terms), &answer))
        return {};
    return { CSearchService::AnswerId(answer) };
}

// A longer query is a new expression: it is evaluated afresh.
QStringList CShellSearchAdaptor::GetSubsearchResultSet(const QStringList&, const QStringList& terms)
{
    return GetInitialResultSet(terms);
}

QList<QVariantMap> CShellSearchAdaptor::GetResultMetas(const QStringList& identifiers)
{
    m_pService->Touch();
    QList<QVariantMap> metas;
    for (const QString& id : identifiers) {
        SearchAnswer answer;
        if (!CSearchService::ParseId(id, &answer))
            continue;
        // clipboardText: the shell puts the result on the clipboard itself
        // as well, as the compositor, which any session's clipboard takes.
        metas.append({
            { QStringLiteral("id"), id },
            { QStringLiteral("name"), CSearchService::Line(answer) },
            { QStringLiteral("gicon"), QStringLiteral("brisko") },
            { QStringLiteral("clipboardText"), QString::fromUtf8(CSearchService::ResultText(answer)) },
        });
    }
    return metas;
}

void CShellSearchAdaptor::ActivateResult(const QString& identifier, const QStringList&, uint)
{
    m_pService->Touch();
    SearchAnswer answer;
    if (CSearchService::ParseId(identifier, &answer))
        m_pService->Copy(answer);
}

// The provider's own entry beside its results: the window, with what was
// typed in its editor.
void CShellSearchAdaptor::LaunchSearch(const QStringList& terms, uint)
{
    m_pService->Touch();
    m_pService->Open(Query(terms));
}
