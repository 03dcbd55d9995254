/*
 * Turns mouse events on the sizing band, or a caller's Start, into a move or resize of the window.
 * Press maps the point to edges and hands them to Start, which asks the desktop first and
 * otherwise records the press for Move and Follow. The system drag flag outlives Release:
 * OnActivateApp(true) clears it.
 */
#include "ChromeDrag.h"

#include "ActivationWatch.h"
#include "Chrome.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

CChromeDrag::CChromeDrag(QWidget* pWnd)
    : m_pWnd(pWnd), m_bSystemDrag(false), m_bManualDrag(false)
{
}

Qt::Edges CChromeDrag::BandEdges(const QSize& window, const QPoint& pt)
{
    const ChromeMetrics m = GetChromeMetrics();
    const QSize corner = m.B + m.Mark();
    const QRect client = ChromeClientRect(window);
    if (client.contains(pt))
        return Qt::Edges();
    Qt::Edges edges;
    // Along one strip of the band, the reach of the other axis widens to the corner size. With a
    // band of 4, a corner width of 20 and a window 200 wide, (10, 1) gives left and top, (30, 1)
    // top alone.
    const bool onSide = pt.x() < client.left() || pt.x() > client.right();
    const bool onEnd = pt.y() < client.top() || pt.y() > client.bottom();
    if (pt.x() < (onEnd ? corner.width() : client.left()))
        edges |= Qt::LeftEdge;
    if (pt.x() >= window.width() - (onEnd ? corner.width() : m.F.width()))
        edges |= Qt::RightEdge;
    if (pt.y() < (onSide ? corner.height() : client.top()))
        edges |= Qt::TopEdge;
    if (pt.y() >= window.height() - (onSide ? corner.height() : m.F.height()))
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape CChromeDrag::EdgesCursor(Qt::Edges edges)
{
    // Corners are matched exactly and first, since the single-edge masks below would match them
    // too.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    if (edges & (Qt::TopEdge | Qt::BottomEdge))
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

bool CChromeDrag::Press(const QMouseEvent* e)
{
    const Qt::Edges edges = BandEdges(m_pWnd->size(), e->position().toPoint());
    if (!edges)
        return false;
    if (e->button() == Qt::LeftButton)
        Start(edges, e->globalPosition().toPoint());
    // Other buttons are consumed as well, without starting a drag.
    return true;
}

void CChromeDrag::Start(Qt::Edges edges, const QPoint& screen)
{
    QWindow* window = m_pWnd->windowHandle();
    const bool started = window && (edges ? window->startSystemResize(edges) : window->startSystemMove());
    if (started) {
        m_bSystemDrag = true;
        return;
    }
    // Without a window manager the window follows the pointer by itself.
    m_edges = edges;
    m_start = screen;
    m_startGeometry = m_pWnd->geometry();
    m_bManualDrag = true;
}

void CChromeDrag::Move(const QMouseEvent* e)
{
    if (m_bManualDrag && (e->buttons() & Qt::LeftButton)) {
        Follow(e->globalPosition().toPoint());
        return;
    }
    // The left button is no longer held, so a drag whose release never arrived ends here.
    m_bManualDrag = false;
    m_pWnd->setCursor(EdgesCursor(BandEdges(m_pWnd->size(), e->position().toPoint())));
}

void CChromeDrag::Follow(const QPoint& screen)
{
    // Measured from the press, not the last motion, so a resize stopped at the least size picks up
    // again where the pointer returns.
    const QPoint d = screen - m_start;
    if (!m_edges) {
        m_pWnd->move(m_startGeometry.topLeft() + d);
        return;
    }
    // The far edge stays; the moved one stops at the least size.
    QRect g = m_startGeometry;
    // QRect's right() is left + width - 1, hence the ones below. With left 100, right 399 and a
    // least width of 200, the left edge stops at 200.
    const QSize least = m_pWnd->minimumSize();
    if (m_edges & Qt::LeftEdge)
        g.setLeft(qMin(g.left() + d.x(), g.right() + 1 - least.width()));
    if (m_edges & Qt::RightEdge)
        g.setRight(qMax(g.right() + d.x(), g.left() - 1 + least.width()));
    if (m_edges & Qt::TopEdge)
        g.setTop(qMin(g.top() + d.y(), g.bottom() + 1 - least.height()));
    if (m_edges & Qt::BottomEdge)
        g.setBottom(qMax(g.bottom() + d.y(), g.top() - 1 + least.height()));
    m_pWnd->setGeometry(g);
}

void CChromeDrag::Release(const QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_bManualDrag = false;
}

void CChromeDrag::OnActivateApp(bool bActive)
{
    if (bActive)
        m_bSystemDrag = false;
}

bool CChromeDrag::IsInactiveForTheDrag() const
{
    // A negative answer means the focus is unknown; otherwise the drag excuses nothing.
    return m_bSystemDrag && XFocusIsOurs() < 0;
}
