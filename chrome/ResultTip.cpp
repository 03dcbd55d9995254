#include "ResultTip.h"

#include "FontCacheTrim.h"
#include "Utf8Cut.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

int CResultTip::s_nMotionsToHide = 0;

CResultTip::CResultTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_bCreated(false), m_bNoMotionSession(false)
{
    m_hideTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early or late: 3.8 to 4.2 s for 4 s.
    m_hideTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hideTimer, &QTimer::timeout, this, &CResultTip::Hide);
}

CResultTip::~CResultTip()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

bool CResultTip::Create()
{
    setFont(QFont());   // the default font until one is chosen
    // A tool-tip window is override-redirect: shown without activation and
    // above other windows. Without mouse tracking no motion would arrive.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setGeometry(0, 0, 0, 0);
    m_bCreated = true;
    return true;
}

void CResultTip::SetFont(const QFont& font, bool bRedraw)
{
    setFont(font);
    if (bRedraw) {
        SizeToText(windowTitle());
        update();
    }
}

void CResultTip::SetText(const QString& text)
{
    // The title is never shown; desktop tests and screen readers find the popup by it.
    setWindowTitle(text);
    setAccessibleName(text);
    SizeToText(text);
    NoteTextShown(text);
}

bool CResultTip::SizeToText(const QString& text)
{
    if (!m_bCreated)
        return false;
    const QFontMetrics fm(font());
    const QSize size(fm.horizontalAdvance(text) + MARGIN_X, fm.height() + MARGIN_Y);
    // Shown or hidden, the top-left corner stays where it is.
    resize(size);
    if (isVisible())
        update();
    return true;
}

void CResultTip::ShowAt(const QPoint* point)
{
    if (!point || !m_bCreated)
        return;
    const QSize size = this->size();
    const int left = qMax(0, point->x() - size.width() + OVERLAP);
    const int top = qMax(0, point->y() - size.height() + OVERLAP);
    move(left, top);
    if (!isVisible())
        show();
    raise();
    // Timed from the showing, not from the grab's round trips to the server.
    m_hideTimer.start(HideDelayMs(static_cast<int>(windowTitle().toUtf8().size())));
    // While the grab lasts, motion anywhere on the screen reaches the popup.
    if (QWidget::mouseGrabber() != this)
        grabMouse();
    // grabMouse() does not say whether the server granted the grab; asking
    // again does, and repeats the same grab.
    const bool grabbed = windowHandle() && windowHandle()->setMouseGrabEnabled(true);
    s_nMotionsToHide = 2;
    if (grabbed && !m_bNoMotionSession)
        m_hideTimer.stop();
}

// Long enough to read the text once at a leisurely pace.
int CResultTip::HideDelayMs(int nTextBytes)
{
    return qMin(HIDE_DELAY_MS + 40 * qMax(0, nTextBytes - 40), HIDE_DELAY_MAX_MS);
}

void CResultTip::Hide()
{
    m_hideTimer.stop();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    hide();
}

void CResultTip::OnLButtonDown()
{
    if (m_bNoMotionSession)
        Hide();
}

void CResultTip::OnMouseMove()
{
    if (s_nMotionsToHide != 0)
        --s_nMotionsToHide;
    if (s_nMotionsToHide <= 0)
        Hide();
}

void CResultTip::OnPaint()
{
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));   // the one-pixel border

    QString text = windowTitle();
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > TEXT_BYTES) {
        bytes.truncate(static_cast<qsizetype>(Utf8Cut(bytes.constData(), TEXT_BYTES)));
        text = QString::fromUtf8(bytes);
    }
    painter.setFont(font());
    const QFontMetrics fm(font());
    const QRect client = outer.adjusted(1, 1, -1, -1);
    const int x = (client.width() - fm.horizontalAdvance(text)) / 2;
    const int y = (client.height() - fm.height() + 1) / 2;
    painter.setClipRect(client);
    painter.drawText(client.left() + x, client.top() + y + fm.ascent(), text);
}

void CResultTip::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove();
    QWidget::mouseMoveEvent(e);
}

void CResultTip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown();
    QWidget::mousePressEvent(e);
}

void CResultTip::paintEvent(QPaintEvent*) { OnPaint(); }
