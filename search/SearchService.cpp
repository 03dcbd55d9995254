#include "SearchService.h"

#include "CalcEngine.h"
#include "CalcError.h"
#include "CalcText.h"
#include "VigilClient.h"
#include "VigilEval.h"
#include "VigilProtocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QProcess>

namespace {

// A window program that has not answered by then (stopped, or busy with a
// long text of its own) is passed over for this query.
const int s_evalWaitMs = 250;

// Kept running this long after the last call: a launcher asks at every key.
const int s_idleMs = 60000;

// A window program this service started has this long to open its channel.
const int s_startPollMs = 25;
const int s_startPolls = 400;

} // namespace

CSearchService::CSearchService()
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(s_idleMs);
    connect(&m_idle, &QTimer::timeout, this, &CSearchService::OnIdle);
    m_idle.start();
    m_startPoll.setInterval(s_startPollMs);
    connect(&m_startPoll, &QTimer::timeout, this, &CSearchService::OnStartPoll);
}

bool CSearchService::Answer(const QByteArray& query, SearchAnswer* answer)
{
    // As long as the channel takes: anything longer is no launcher query.
    if (static_cast<size_t>(query.size()) > VIGIL_MAX_QUERY)
        return false;
    answer->expr = query;
    // Without variables first, here: nothing can define one, so no define
    // hook is needed. Up to its first use of a variable, which fails with
    // "Illegal Variable", a text evaluates the same with variables as
    // without; only such a text needs the window program's variables, and
    // only it pays for the way there.
    CalcResult result;
    if (CalcEvaluate(query.constData(), static_cast<size_t>(query.size()), CalcOptions(), nullptr, result) >= 0) {
        answer->value = result.value;
        return true;
    }
    if (result.errorCode != CE_ILLEGAL_VARIABLE)
        return false;
    // No window program, or one that cannot answer now (busy in its
    // prompt, or silent), has no variables to give.
    std::string line;
    std::string error;
    return VigilSendEval(query.constData(), static_cast<size_t>(query.size()), s_evalWaitMs, &line, &error) == 0
           && VigilParseEvalAnswer(line.data(), line.size(), &answer->value);
}

QString CSearchService::AnswerId(const SearchAnswer& answer)
{
    return QString::fromStdString(VigilEvalAnswer(1, answer.value, 0)) + QLatin1Char('\n')
           + QString::fromUtf8(answer.expr);
}

bool CSearchService::ParseId(const QString& id, SearchAnswer* answer)
{
    const QByteArray bytes = id.toUtf8();
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0 || !VigilParseEvalAnswer(bytes.constData(), static_cast<size_t>(end), &answer->value))
        return false;
    answer->expr = bytes.mid(end + 1);
    return true;
}

QString CSearchService::Line(const SearchAnswer& answer)
{
    char display[DISPLAY_TEXT_SIZE];
    FormatInstantText(answer.expr.constData(), 1, answer.value, 0, display, sizeof display);
    return QString::fromUtf8(display);
}

QByteArray CSearchService::ResultText(const SearchAnswer& answer)
{
    char result[RESULT_TEXT_SIZE];
    FormatResultText(answer.value, result, sizeof result);
    return QByteArray(result);
}

void CSearchService::Copy(const SearchAnswer& answer)
{
    m_clipboard.SetText(ResultText(answer));
}

void CSearchService::Open(const QByteArray& expr)
{
    // A start under way takes the newest text with it.
    if (m_startPoll.isActive()) {
        m_pendingOpen = expr;
        return;
    }
    std::string error;
    if (VigilSendOpen(expr.constData(), static_cast<size_t>(expr.size()), &error) != VIGIL_NO_COPY)
        return;
    // The window program lies beside this one, in the build as installed.
    const QString window = QCoreApplication::applicationDirPath() + QStringLiteral("/brisko");
    if (!QProcess::startDetached(window, {}, QDir::homePath()))
        return;
    m_pendingOpen = expr;
    m_nStartPolls = 0;
    m_startPoll.start();
}

void CSearchService::OnStartPoll()
{
    std::string error;
    const int status = VigilSendOpen(m_pendingOpen.constData(), static_cast<size_t>(m_pendingOpen.size()), &error);
    if (status != VIGIL_NO_COPY || ++m_nStartPolls >= s_startPolls) {
        m_startPoll.stop();
        m_pendingOpen.clear();
    }
}

void CSearchService::Touch() { m_idle.start(); }

void CSearchService::OnIdle()
{
    // The clipboard's text lives in this process until another program
    // takes the clipboard, and a started window still waits for its text.
    if (m_clipboard.IsOwner() || m_startPoll.isActive()) {
        m_idle.start();
        return;
    }
    // The name goes first: a call that comes now activates a new copy.
    QDBusConnection::sessionBus().unregisterService(QStringLiteral(BRISKO_SEARCH_BUS_NAME));
    QCoreApplication::quit();
}
