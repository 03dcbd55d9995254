// The main window's own frame, caption bar and pin button: painting, the
// press on the caption, the sizing band, and hiding when another program
// becomes active.

#include "TallyDlg.h"

#include "ActivationWatch.h"
#include "Chrome.h"
#include "DialogTemplate.h"
#include "resource.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

void CTallyDlg::PaintChrome(QPainter* dc, QRect* pRect)
{
    const QImage& bitmap = m_bPinned ? m_bmpPinned : m_bmpUnpinned;
    DrawChrome(dc, this, m_dwCaptionStyle, m_bAppActive, pRect, 1, &bitmap);
    // The toolbar sits right under the caption bar, at the client area's left edge.
    const QPoint at = pRect->topLeft() + ClientRect().topLeft();
    if (m_toolBar.pos() != at) {
        m_toolBar.move(at);
        ClipChildrenToClient();
    }
}

void CTallyDlg::OnPaint(const QRect& dirty)
{
    QPainter dc(this);
    if (isMinimized()) {
        m_hIcon.paint(&dc, rect());
        return;
    }
    // A press on the pin button redraws only the button.
    if (m_bPinOnlyPaint) {
        m_bPinOnlyPaint = false;
        const QImage& bitmap = m_bPinned ? m_bmpPinned : m_bmpUnpinned;
        if (PinButtonRect(m_dwCaptionStyle, &bitmap).contains(dirty)) {
            DrawPinButton(&dc, this, m_dwCaptionStyle, &bitmap);
            return;
        }
    }
    QRect content;
    PaintChrome(&dc, &content);
    // Only the part of the content area that needed it is erased.
    const QRect erase = dirty & content.translated(ClientRect().topLeft());
    if (!erase.isEmpty())
        dc.fillRect(erase, palette().window());
}

void CTallyDlg::OnActivateApp(bool bActive)
{
    m_bAppActive = bActive ? 1 : 0;
    // Nothing else repaints the window when only its activation changes,
    // and Qt reports the first activation after the first paint.
    update();
    if (bActive) {
        m_bSystemDrag = false;
        return;
    }
    // Where only Qt's word is known, the desktop reports the program
    // inactive for the whole of an interactive move or resize: that is no
    // other program being chosen. The X server's focus stays with us then.
    if (m_bSystemDrag && XFocusIsOurs() < 0)
        return;
    // Inactive means no window of the program has the focus, so the
    // variable list, a menu or a dialog never hides it.
    if (!m_bPinned && isVisible())
        HideWindow();
}

void CTallyDlg::OnLButtonDown(int, const QPoint& point)
{
    const QPoint screen = mapToGlobal(point + ClientRect().topLeft());
    const uint32_t style = FindDialogTemplate(IDD_TALLY)->style | WS_CAPTION | WS_SYSMENU;
    const int result = ChromeHitTest(screen.x(), screen.y(), this, style, &m_bmpUnpinned);
    if (result <= 0)
        return;
    if (result & CHT_PINBUTTON) {
        m_bPinned = m_bPinned ? 0 : 1;
        const QImage& bitmap = m_bPinned ? m_bmpPinned : m_bmpUnpinned;
        m_bPinOnlyPaint = true;
        update(PinButtonRect(m_dwCaptionStyle, &bitmap));
        return;
    }
    if (result & CHT_CAPTION)
        StartDrag(Qt::Edges(), screen);
}

// Which edges a press on the sizing band moves: the notches mark where a
// side turns into a corner.
Qt::Edges CTallyDlg::BandEdges(const QPoint& pt) const
{
    const ChromeMetrics m = GetChromeMetrics();
    const int cornerX = m.B.width() + m.M.width() + m.F.width() - 3 * m.B.width();
    const int cornerY = m.B.height() + m.M.height() + m.F.height() - 2 * m.B.height();
    const QRect client = ClientRect();
    if (client.contains(pt))
        return Qt::Edges();
    Qt::Edges edges;
    const bool onSide = pt.x() < client.left() || pt.x() > client.right();
    const bool onEnd = pt.y() < client.top() || pt.y() > client.bottom();
    if (pt.x() < (onEnd ? cornerX : client.left()))
        edges |= Qt::LeftEdge;
    if (pt.x() >= width() - (onEnd ? cornerX : m.F.width()))
        edges |= Qt::RightEdge;
    if (pt.y() < (onSide ? cornerY : client.top()))
        edges |= Qt::TopEdge;
    if (pt.y() >= height() - (onSide ? cornerY : m.F.height()))
        edges |= Qt::BottomEdge;
    return edges;
}

void CTallyDlg::StartDrag(Qt::Edges edges, const QPoint& screen)
{
    QWindow* window = windowHandle();
    const bool started = window && (edges ? window->startSystemResize(edges) : window->startSystemMove());
    if (started) {
        m_bSystemDrag = true;
        return;
    }
    // Without a window manager the window follows the pointer by itself.
    m_dragEdges = edges;
    m_dragStart = screen;
    m_dragGeometry = geometry();
    m_bManualDrag = true;
}

void CTallyDlg::FollowDrag(const QPoint& screen)
{
    const QPoint d = screen - m_dragStart;
    if (!m_dragEdges) {
        move(m_dragGeometry.topLeft() + d);
        return;
    }
    QRect g = m_dragGeometry;
    const QSize least = minimumSize();
    if (m_dragEdges & Qt::LeftEdge)
        g.setLeft(qMin(g.left() + d.x(), g.right() - least.width()));
    if (m_dragEdges & Qt::RightEdge)
        g.setRight(qMax(g.right() + d.x(), g.left() + least.width()));
    if (m_dragEdges & Qt::TopEdge)
        g.setTop(qMin(g.top() + d.y(), g.bottom() - least.height()));
    if (m_dragEdges & Qt::BottomEdge)
        g.setBottom(qMax(g.bottom() + d.y(), g.top() + least.height()));
    setGeometry(g);
}

void CTallyDlg::UpdateBandCursor(const QPoint& pt)
{
    const Qt::Edges edges = BandEdges(pt);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    setCursor(shape);
}

void CTallyDlg::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        const Qt::Edges edges = BandEdges(pt);
        if (edges)
            StartDrag(edges, e->globalPosition().toPoint());
        else
            OnLButtonDown(0, pt - ClientRect().topLeft());
    } else if (e->button() == Qt::RightButton && ClientRect().contains(pt)) {
        // The sizing band is the frame, not the window's inside.
        OnRButtonDown(0, pt - ClientRect().topLeft());
    }
}

void CTallyDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (m_bManualDrag && (e->buttons() & Qt::LeftButton)) {
        FollowDrag(e->globalPosition().toPoint());
        return;
    }
    m_bManualDrag = false;
    UpdateBandCursor(e->position().toPoint());
}

void CTallyDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_bManualDrag = false;
}

// Qt hands the second press of a double click over as the double click
// alone, and QWidget would pass that on as a press: the first press has
// done all there is to do, on the pin as anywhere else.
void CTallyDlg::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void CTallyDlg::paintEvent(QPaintEvent* e) { OnPaint(e->rect()); }
