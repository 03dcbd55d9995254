// The main window's own frame, caption bar and pin button: painting, the
// press on the caption, the sizing band, and hiding when another program
// becomes active.

#include "TallyDlg.h"

#include "Chrome.h"
#include "DialogTemplate.h"
#include "PinAccessible.h"
#include "resource.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// A press that a child passes up is the window's only from a static label,
// which takes no clicks of its own. The edit controls open their context
// menus after the press; buttons and the toolbar have none.
bool IsBackground(const QWidget* child) { return !child || qobject_cast<const QLabel*>(child); }

} // namespace

void CTallyDlg::PaintChrome(QPainter* dc, QRect* pRect)
{
    const QImage& bitmap = m_bPinned ? m_bmpPinned : m_bmpUnpinned;
    DrawChrome(dc, this, m_dwCaptionStyle, m_bAppActive, pRect, 1, &bitmap);
    // The toolbar sits right under the caption bar, at the client area's left edge.
    const QPoint at = pRect->topLeft() + ClientRect().topLeft();
    if (m_toolBar.pos() != at) {
        m_toolBar.move(at);
        ClipChildrenToClient(this);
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
    m_drag.OnActivateApp(bActive);
    if (bActive || m_drag.IsInactiveForTheDrag())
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
        if (m_pPinAccessible)
            m_pPinAccessible->StateChanged();
        return;
    }
    if (result & CHT_CAPTION)
        m_drag.Start(Qt::Edges(), screen);
}

void CTallyDlg::mousePressEvent(QMouseEvent* e)
{
    // The sizing band is the frame, not the window's inside.
    if (m_drag.Press(e))
        return;
    const QPoint point = e->position().toPoint() - ClientRect().topLeft();
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(0, point);
    else if (e->button() == Qt::RightButton && IsBackground(childAt(e->position().toPoint())))
        OnRButtonDown(0, point);
}

void CTallyDlg::mouseMoveEvent(QMouseEvent* e) { m_drag.Move(e); }
void CTallyDlg::mouseReleaseEvent(QMouseEvent* e) { m_drag.Release(e); }

// Qt hands the second press of a double click over as the double click
// alone, and QWidget would pass that on as a press: the first press has
// done all there is to do, on the pin as anywhere else.
void CTallyDlg::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void CTallyDlg::paintEvent(QPaintEvent* e) { OnPaint(e->rect()); }
