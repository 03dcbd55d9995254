/*
 * Records a control's margins on the first call, then returns the size change that restores them.
 */
#include "EdgeFollower.h"

QSize CEdgeFollower::Follow(const QRect& D, const QRect& L, bool* pbFirst)
{
    const bool first = m_bFirstLayout;
    if (pbFirst)
        *pbFirst = first;
    if (first) {
        m_nRightMargin = D.right() - L.right();
        m_nBottomMargin = D.bottom() - L.bottom();
        m_nFirstWidth = D.width();
        m_nFirstHeight = D.height();
        m_bFirstLayout = false;
        return QSize(0, 0);
    }
    // With a margin of 20, D.right() 449 and L.right() 379 give 50; L must be the control's
    // current rectangle.
    const int dx = D.width() < m_nFirstWidth ? 0 : (D.right() - L.right()) - m_nRightMargin;
    const int dy = D.height() < m_nFirstHeight ? 0 : (D.bottom() - L.bottom()) - m_nBottomMargin;
    return QSize(dx, dy);
}
