#include "Clipboard.h"

#include "DataControl.h"
#include "Session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

const int READ_TIMEOUT_MS = 1000;
// An owner that sends without end must not take all memory (nor pass the
// largest QByteArray): beyond this a read gives up.
const qsizetype MAX_TEXT_BYTES = qsizetype(256) << 20;
// Past the first second a read goes on for 1 ms per this many bytes
// received (16 MiB/s). Honest owners kept 40 MB/s or more on two busy cores
// (a Qt program and xclip, 100 MB), so texts up to MAX_TEXT_BYTES come
// whole; an owner that trickles is given up on after a second, and one that
// floods after 17 s at most.
const qint64 MIN_BYTES_PER_MS = qint64(16) << 10;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

QByteArray ReadQClipboard(QClipboard::Mode mode, bool* pText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(mode) : nullptr;
    *pText = data && data->hasText();
    return *pText ? data->text().toUtf8() : QByteArray();
}

} // namespace

// A read of CLIPBOARD (or PRIMARY) on an X connection of our own, so that
// waiting for the owner never blocks Qt's connection: the request goes out,
// the answer comes through a socket notifier. Text targets are asked in turn
// (UTF8_STRING, then STRING, then TEXT); large texts come in INCR chunks.
// Only text is taken. Some owners answer every target with the one type
// they hold (xclip does), an image as well as a text: a reply is judged by
// its own type, and one of a type that is not text, of a format other than
// 8, or never written is no text.
class CClipboard::CX11Reader {
public:
    CX11Reader(const char* selection, std::function<void(qsizetype)> progress,
               std::function<void(bool, const QByteArray&)> finish)
        : m_selection(selection), m_progress(std::move(progress)), m_finish(std::move(finish)) {}
    ~CX11Reader() { Close(); }

    bool Start()
    {
        if (!m_pConn && !Open())
            return false;
        m_nTarget = 0;
        m_bIncr = false;
        m_type = XCB_ATOM_NONE;
        m_data.clear();
        m_bActive = true;
        Request();
        return true;
    }

    // A reader that gave up drops its connection, and with it the window
    // and the INCR property on it: a late answer of the owner then goes to a
    // window that is gone, never into the next read.
    void Close()
    {
        m_bActive = false;
        // Possibly inside its own signal: later, and quiet from now on.
        if (m_pNotifier) {
            m_pNotifier->setEnabled(false);
            m_pNotifier->deleteLater();
        }
        m_pNotifier = nullptr;
        if (m_pConn)
            xcb_disconnect(m_pConn);
        m_pConn = nullptr;
    }

private:
    enum {
        A_SELECTION, A_UTF8_STRING, A_STRING, A_TEXT, A_TEXT_PLAIN_UTF8, A_TEXT_PLAIN, A_INCR, A_PROPERTY, A_COUNT
    };

    bool Open()
    {
        int nScreen = 0;
        xcb_connection_t* conn = xcb_connect(nullptr, &nScreen);
        if (!conn || xcb_connection_has_error(conn)) {
            if (conn)
                xcb_disconnect(conn);
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < nScreen && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(conn);
            return false;
        }
        const char* const names[A_COUNT] = { m_selection, "UTF8_STRING", "STRING", "TEXT",
                                             "text/plain;charset=utf-8", "text/plain", "INCR",
                                             "BRISKO_CLIPBOARD" };
        xcb_intern_atom_cookie_t cookies[A_COUNT];
        for (int a = 0; a < A_COUNT; ++a)
            cookies[a] = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(names[a])), names[a]);
        for (int a = 0; a < A_COUNT; ++a) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn, cookies[a], nullptr));
            m_atoms[a] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        // Never mapped: it only receives the answer and the INCR chunks.
        m_window = xcb_generate_id(conn);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, m_window, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn);
        m_pConn = conn;
        m_pNotifier = new QSocketNotifier(xcb_get_file_descriptor(conn), QSocketNotifier::Read);
        QObject::connect(m_pNotifier, &QSocketNotifier::activated, [this] { OnReadable(); });
        return true;
    }

    void Request()
    {
        xcb_convert_selection(m_pConn, m_window, m_atoms[A_SELECTION], m_atoms[s_targets[m_nTarget]],
                              m_atoms[A_PROPERTY], XCB_CURRENT_TIME);
        xcb_flush(m_pConn);
    }

    // A property that was never written reads as type None, format 0.
    // COMPOUND_TEXT is not among the types: it would need decoding.
    bool IsText(const xcb_get_property_reply_t* reply) const
    {
        if (reply->format != 8 || reply->type == XCB_ATOM_NONE)
            return false;
        for (int a : { A_UTF8_STRING, A_STRING, A_TEXT, A_TEXT_PLAIN_UTF8, A_TEXT_PLAIN })
            if (reply->type == m_atoms[a])
                return true;
        return false;
    }

    // Replies read on the way leave events queued: drain until none is left.
    void OnReadable()
    {
        while (m_pConn) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_pConn);
            if (!event)
                break;
            if (m_bActive)
                Handle(event);
            std::free(event);
        }
        if (m_pConn && xcb_connection_has_error(m_pConn)) {
            const bool active = m_bActive;
            Close();
            if (active)
                m_finish(false, QByteArray());
        }
    }

    void Handle(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (notify->requestor != m_window || notify->selection != m_atoms[A_SELECTION] || m_bIncr)
                return;
            if (notify->property == XCB_ATOM_NONE) {
                // No owner, or this target refused: try the next one.
                if (++m_nTarget < TARGET_COUNT)
                    Request();
                else
                    Done(false);
                return;
            }
            Reply<xcb_get_property_reply_t> reply(GetProperty());
            if (!reply) {
                Done(false);
            } else if (reply->type == m_atoms[A_INCR]) {
                // Deleting the property (done by the read) asks for the first chunk.
                m_bIncr = true;
            } else if (IsText(reply.get())) {
                m_type = reply->type;
                Append(reply.get());
                Done(true);
            } else {
                Done(false);
            }
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (!m_bIncr || notify->window != m_window || notify->atom != m_atoms[A_PROPERTY]
                || notify->state != XCB_PROPERTY_NEW_VALUE)
                return;
            Reply<xcb_get_property_reply_t> reply(GetProperty());
            if (!reply) {
                Done(false);
                return;
            }
            // Every chunk, the empty last one too, is of the first one's type.
            if (!IsText(reply.get()) || (m_type != XCB_ATOM_NONE && reply->type != m_type)) {
                Abandon();
                return;
            }
            m_type = reply->type;
            // A chunk of length 0 ends the transfer.
            if (xcb_get_property_value_length(reply.get()) == 0) {
                Done(true);
                return;
            }
            Append(reply.get());
            if (m_data.size() <= MAX_TEXT_BYTES)
                m_progress(m_data.size());
            else
                Abandon();
            return;
        }
        default:
            return;
        }
    }

    xcb_get_property_reply_t* GetProperty()
    {
        // The X server answers this, not the owner; deleting asks an INCR
        // owner for its next chunk.
        return xcb_get_property_reply(
            m_pConn, xcb_get_property(m_pConn, 1, m_window, m_atoms[A_PROPERTY], XCB_GET_PROPERTY_TYPE_ANY, 0,
                                      0x1fffffff),
            nullptr);
    }

    void Append(const xcb_get_property_reply_t* reply)
    {
        m_data.append(static_cast<const char*>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
    }

    // Gives up in the middle of an INCR transfer. The window goes with the
    // connection: the owner's next chunk finds none, never the next read.
    void Abandon()
    {
        m_data.clear();
        Close();
        m_finish(false, QByteArray());
    }

    void Done(bool bText)
    {
        m_bActive = false;
        QByteArray text;
        if (bText)
            text = m_type == m_atoms[A_STRING] ? QString::fromLatin1(m_data).toUtf8() : m_data;
        m_data.clear();
        m_finish(bText, text);
    }

    static constexpr int s_targets[] = { A_UTF8_STRING, A_STRING, A_TEXT };
    static constexpr int TARGET_COUNT = static_cast<int>(std::size(s_targets));

    const char* m_selection;     // the name of the selection read
    std::function<void(qsizetype)> m_progress;   // the bytes received so far
    std::function<void(bool, const QByteArray&)> m_finish;
    xcb_connection_t* m_pConn = nullptr;
    QSocketNotifier* m_pNotifier = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_atoms[A_COUNT] = {};
    bool m_bActive = false;
    bool m_bIncr = false;
    int m_nTarget = 0;           // index into the text targets
    xcb_atom_t m_type = 0;       // the type of the text received
    QByteArray m_data;
};

CClipboard::CClipboard(QObject* parent, QClipboard::Mode mode)
    : QObject(parent), m_waylandPaste(DefaultWaylandPaste()), m_bDataControl(!m_waylandPaste.isEmpty()),
      m_nTimeoutMs(READ_TIMEOUT_MS), m_mode(mode), m_bReading(false), m_pDataNotifier(nullptr), m_pPaste(nullptr),
      m_pTimer(new QTimer(this))
{
    if (mode == QClipboard::Selection && !m_waylandPaste.isEmpty())
        m_waylandPaste << QStringLiteral("--primary");
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimeout(); });
}

CClipboard::~CClipboard()
{
    CancelRead();
}

QStringList CClipboard::DefaultWaylandPaste()
{
    const QString platform = QGuiApplication::platformName();
    if (!IsWaylandSession()
        || (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))))
        return QStringList();
    return { QStringLiteral("wl-paste"), QStringLiteral("--no-newline"), QStringLiteral("--type"),
             QStringLiteral("text") };
}

void CClipboard::ReadText(int nRequester, ReadHandler done)
{
    auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
                             [nRequester](const Request& request) { return request.nRequester == nRequester; });
    if (same != m_waiting.end())
        same->done = std::move(done);
    else
        m_waiting.push_back({ nRequester, std::move(done) });
    if (!m_bReading)
        StartRead();
}

void CClipboard::StartRead()
{
    m_reading.swap(m_waiting);
    m_bReading = true;
    m_readClock.start();
    m_pTimer->start(m_nTimeoutMs);
    // In a Wayland session our own X selection is no sign of what the
    // compositor holds now: another program may have copied since.
    if (!m_waylandPaste.isEmpty() && m_bDataControl)
        StartDataControl();
    else if (!m_waylandPaste.isEmpty())
        StartWaylandPaste();
    else
        StartX11Read();
}

void CClipboard::CancelRead()
{
    StopRead();
    m_reading.clear();
    m_waiting.clear();
    m_bReading = false;
}

void CClipboard::StopRead()
{
    m_pTimer->stop();
    StopDataControl();
    if (m_pPaste) {
        QProcess* paste = m_pPaste;
        m_pPaste = nullptr;
        paste->disconnect(this);
        // wl-paste copies the owner's pipe through a cat of its own, which
        // would go on reading it: the whole group goes.
        if (paste->processId() > 0)
            ::kill(-static_cast<pid_t>(paste->processId()), SIGKILL);
        paste->kill();
        paste->waitForFinished(100);
        paste->deleteLater();   // possibly inside one of its signals
    }
    if (m_pX11)
        m_pX11->Close();
}

// No process: each step runs when the compositor's socket, then the
// owner's pipe, has something to read, and none waits.
void CClipboard::StartDataControl()
{
    m_pDataControl = std::make_unique<CDataControlRead>(static_cast<std::size_t>(MAX_TEXT_BYTES),
                                                        m_mode == QClipboard::Selection);
    const unsigned nRead = ++m_nDataControlReads;
    const int nResult = m_pDataControl->Start();
    if (nResult == DC_PENDING) {
        OnDataControl(nResult);
        return;
    }
    // A compositor quick enough to answer within Start (more likely on a
    // busy machine) must not have the handlers called inside ReadText: the
    // answer is taken from the event loop, as every later step's is.
    QMetaObject::invokeMethod(
        this,
        [this, nRead, nResult] {
            if (m_pDataControl && m_nDataControlReads == nRead)
                OnDataControl(nResult);
        },
        Qt::QueuedConnection);
}

void CClipboard::OnDataControl(int nResult)
{
    switch (nResult) {
    case DC_PENDING: {
        const int fd = m_pDataControl->Fd();
        if (!m_pDataNotifier || m_pDataNotifier->socket() != fd) {
            if (m_pDataNotifier) {
                m_pDataNotifier->setEnabled(false);
                m_pDataNotifier->deleteLater();   // possibly inside its own signal
            }
            m_pDataNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_pDataNotifier, &QSocketNotifier::activated, this,
                    [this] { OnDataControl(m_pDataControl->Step()); });
        }
        if (m_pDataControl->IsReceiving())
            OnProgress(static_cast<qsizetype>(m_pDataControl->Text().size()));
        return;
    }
    case DC_TEXT: {
        const std::string& text = m_pDataControl->Text();
        const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
        StopDataControl();
        Finish(true, bytes);
        return;
    }
    case DC_UNAVAILABLE:
        // No data-control (mutter), or no compositor to reach. mutter keeps
        // its XWayland's clipboard in step with its own, and our X reader
        // takes it without a window, where wl-paste would map a surface and
        // take the focus from the user's window for a moment: the X
        // clipboard wherever the windows go through X, else wl-paste.
        StopDataControl();
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            StartX11Read();
        else
            StartWaylandPaste();
        return;
    default:
        // No text, too long, or the pipe broke: no text, as from wl-paste.
        StopDataControl();
        Finish(false, QByteArray());
        return;
    }
}

void CClipboard::StopDataControl()
{
    if (m_pDataNotifier) {
        m_pDataNotifier->setEnabled(false);
        m_pDataNotifier->deleteLater();   // possibly inside its own signal
        m_pDataNotifier = nullptr;
    }
    m_pDataControl.reset();
}

void CClipboard::StartWaylandPaste()
{
    m_pPaste = new QProcess(this);
    m_pPaste->setProcessChannelMode(QProcess::SeparateChannels);
    m_pPaste->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_pPaste, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_pPaste->deleteLater();
        m_pPaste = nullptr;
        StartX11Read();   // no wl-paste here
    });
    connect(m_pPaste, &QProcess::readyReadStandardOutput, this, [this] {
        if (m_pPaste->bytesAvailable() > MAX_TEXT_BYTES)
            OnTimeout();
        else
            OnProgress(m_pPaste->bytesAvailable());
    });
    connect(m_pPaste, &QProcess::finished, this, [this](int nExitCode, QProcess::ExitStatus status) {
        OnPasteFinished(nExitCode, status == QProcess::CrashExit);
    });
    m_pPaste->start(m_waylandPaste.first(), m_waylandPaste.mid(1), QIODevice::ReadOnly);
}

void CClipboard::OnPasteFinished(int nExitCode, bool bCrashed)
{
    QProcess* paste = m_pPaste;
    m_pPaste = nullptr;
    paste->deleteLater();
    if (!bCrashed && nExitCode == 0) {
        Finish(true, paste->readAllStandardOutput());
        return;
    }
    // It could not reach the compositor (or died): the X clipboard still
    // holds what X programs copied. Otherwise the compositor's clipboard
    // has no text ("Nothing is copied", "No suitable type").
    const QByteArray why = paste->readAllStandardError();
    if (bCrashed || why.contains("Failed to connect"))
        StartX11Read();
    else
        Finish(false, QByteArray());
}

void CClipboard::StartX11Read()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Our own clipboard and the offscreen platform's answer at once.
    const bool bOwn = clipboard && (m_mode == QClipboard::Selection ? clipboard->ownsSelection()
                                                                    : clipboard->ownsClipboard());
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !clipboard || bOwn) {
        ReadDirect();
        return;
    }
    if (!m_pX11)
        m_pX11 = std::make_unique<CX11Reader>(m_mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD",
                                              [this](qsizetype nBytes) { OnProgress(nBytes); },
                                              [this](bool bText, const QByteArray& text) { Finish(bText, text); });
    if (!m_pX11->Start())
        ReadDirect();   // no X connection of our own: Qt's, as a last resort
}

void CClipboard::ReadDirect()
{
    bool bText = false;
    const QByteArray text = ReadQClipboard(m_mode, &bText);
    Finish(bText, text);
}

// A large text keeps coming: that is an answer, not a hang, as long as it
// keeps the pace. The deadline never moves for anything else.
void CClipboard::OnProgress(qsizetype nBytes)
{
    const qint64 deadline = m_nTimeoutMs + nBytes / MIN_BYTES_PER_MS;
    m_pTimer->start(static_cast<int>(std::max<qint64>(0, deadline - m_readClock.elapsed())));
}

void CClipboard::OnTimeout()
{
    if (!m_bReading)
        return;
    StopRead();
    Finish(false, QByteArray());
}

void CClipboard::Finish(bool bText, const QByteArray& text)
{
    m_pTimer->stop();
    std::vector<Request> served;
    served.swap(m_reading);
    m_bReading = false;
    // A handler may ask for another read: it starts at once, and the
    // requests that waited for this one then wait for it.
    for (Request& request : served)
        if (request.done)
            request.done(bText, text);
    if (!m_bReading && !m_waiting.empty())
        StartRead();
}

bool CClipboard::SetText(const QByteArray& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromUtf8(text));
    return true;
}
