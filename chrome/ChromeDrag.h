#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QMouseEvent;
class QWidget;

// A press on the chrome of a frameless window that moves it (the caption
// bar) or resizes it (the sizing band): the desktop's interactive move or
// resize where a window manager runs, else the window follows the pointer
// itself until the button is released. The window's mouse events come here.
class CChromeDrag {
public:
    explicit CChromeDrag(QWidget* pWnd);

    // The edges a press at pt (window coordinates) moves on the sizing band
    // of a window of that size: the notches mark where a side turns into a
    // corner. None inside the client area.
    static Qt::Edges BandEdges(const QSize& window, const QPoint& pt);
    // The pointer's shape over the band where it moves those edges.
    static Qt::CursorShape EdgesCursor(Qt::Edges edges);

    // A press on the band is the band's: a left press resizes. False for a
    // press inside the client area, which the window handles.
    bool Press(const QMouseEvent* e);
    // A move (no edges) or a resize from a press at screen.
    void Start(Qt::Edges edges, const QPoint& screen);
    // The window follows a drag by hand, or the cursor shows the band.
    void Move(const QMouseEvent* e);
    void Release(const QMouseEvent* e);

    // Being active again ends a system move or resize.
    void OnActivateApp(bool bActive);
    // Where only Qt's word is known, the desktop reports the program inactive
    // for the whole of a system move or resize: that is no other program
    // being chosen. The X server's focus stays with us then.
    bool IsInactiveForTheDrag() const;

private:
    void Follow(const QPoint& screen);

    QWidget* m_pWnd;
    bool m_bSystemDrag;        // the desktop moves or sizes the window now
    bool m_bManualDrag;        // no window manager: the window follows the pointer
    Qt::Edges m_edges;         // none for a move
    QPoint m_start;            // the press, in screen coordinates
    QRect m_startGeometry;
};
