#pragma once

#include <QRect>
#include <QSize>

// A control that follows its dialog's right and bottom edges with the
// margins it had at the first layout, and keeps its size along an axis
// while the dialog is smaller than its first size along that axis.
class CEdgeFollower {
public:
    // How much the control's size changes, for the dialog's rectangle D and
    // the control's L. The first call only measures: it sets *pbFirst and
    // gives no change.
    QSize Follow(const QRect& D, const QRect& L, bool* pbFirst = nullptr);

private:
    bool m_bFirstLayout = true;
    int m_nRightMargin = 0;
    int m_nBottomMargin = 0;
    int m_nFirstWidth = 0;
    int m_nFirstHeight = 0;
};
