/*
 * Answers the desktop's search over D-Bus by passing each call to CSearchService. Match turns a
 * query into at most one result, whose id carries the answer itself; Run decodes that id and
 * copies the answer or opens its expression. The stream operators define how the structures
 * travel, and RegisterTypes makes them known to QtDBus. Every call reports to the service with
 * Touch before anything else.
 */
#include "KRunnerAdaptor.h"

#include "ResStrings.h"
#include "SearchService.h"
#include "resource.h"
#include "toolbar128.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace {

// Ranked among the other runners' possible matches by relevance: above
// would put "2048: 2048" over a game of that name.
const int s_possibleMatch = 20;

// Actions hands these ids out and Run compares against them, so both must use the same constants.
const char s_copyAction[] = "copy";
const char s_openAction[] = "open";

} // namespace

// The order of the fields is the structure's D-Bus signature; the reading operator below must keep
// the same one.
QDBusArgument& operator<<(QDBusArgument& argument, const RemoteMatch& match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteMatch& match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const RemoteAction& action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteAction& action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

CKRunnerAdaptor::CKRunnerAdaptor(QObject* parent, CSearchService* service)
    : QDBusAbstractAdaptor(parent), m_pService(service)
{
}

// To be called before these types travel over the bus, as QtDBus cannot marshal unregistered ones.
// The lists need registering as well as their elements.
void CKRunnerAdaptor::RegisterTypes()
{
    qDBusRegisterMetaType<RemoteMatch>();
    qDBusRegisterMetaType<RemoteMatches>();
    qDBusRegisterMetaType<RemoteAction>();
    qDBusRegisterMetaType<RemoteActions>();
}

RemoteActions CKRunnerAdaptor::Actions()
{
    m_pService->Touch();
    // The clipboard output's own words; Run's default action does the same.
    return {
        { QLatin1String(s_copyAction), QString::fromUtf8(ToolTipTextOf(ID_CLIP_OUTPUT)), QStringLiteral("edit-copy") },
        { QLatin1String(s_openAction), QString::fromUtf8(LoadResString(IDS_SEARCH_OPEN)), QStringLiteral("brisko") },
    };
}

RemoteMatches CKRunnerAdaptor::Match(const QString& query)
{
    m_pService->Touch();
    SearchAnswer answer;
    // No answer gives an empty list, so nothing is shown for the query.
    if (!m_pService->Answer(query.toUtf8(), &answer))
        return {};
    RemoteMatch match;
    match.id = CSearchService::AnswerId(answer);
    match.text = CSearchService::Line(answer);
    match.iconName = QStringLiteral("brisko");
    match.type = s_possibleMatch;
    match.relevance = 1.0;
    return { match };
}

// Works from the id alone, without an earlier Match. An id that does not parse is dropped, and so
// is an unknown action.
void CKRunnerAdaptor::Run(const QString& matchId, const QString& actionId)
{
    m_pService->Touch();
    SearchAnswer answer;
    if (!CSearchService::ParseId(matchId, &answer))
        return;
    if (actionId == QLatin1String(s_openAction))
        m_pService->Open(answer.expr);
    else if (actionId.isEmpty() || actionId == QLatin1String(s_copyAction))
        m_pService->Copy(answer);
}

void CKRunnerAdaptor::Teardown()
{
    // Ids carry their answers: nothing is kept between queries to drop.
    m_pService->Touch();
}
