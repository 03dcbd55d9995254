#pragma once

#include <QWidget>

class QFont;

// The one-line popup of the instant evaluation: shown at the pointer without
// taking the focus, gone at the second pointer motion after each placement.
class CResultTip : public QWidget {
    Q_OBJECT
public:
    CResultTip();
    ~CResultTip() override;

    bool Create();
    bool IsCreated() const { return m_bCreated; }
    void SetFont(const QFont* pFont, bool bRedraw);   // not owned; nullptr: the default font
    void SetText(const QString& text);
    bool SizeToText(const QString& text);
    void ShowAt(const QPoint* point);

    static int MotionsToHide() { return s_nMotionsToHide; }

    static const int MARGIN_X = 8;    // text extent to outer size
    static const int MARGIN_Y = 4;
    static const int OVERLAP = 4;     // the pointer lies this far inside
    static const int TEXT_BYTES = 254;

protected:
    void OnMouseMove();
    void OnPaint();

    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QFont CurrentFont() const;

    const QFont* m_pFont;
    bool m_bCreated;
    static int s_nMotionsToHide;
};
