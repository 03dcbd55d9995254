#pragma once

#include <QFont>
#include <QTimer>
#include <QWidget>

// The one-line popup of the instant evaluation: shown at the pointer without
// taking the focus, gone at the second pointer motion after each placement.
class CResultTip : public QWidget {
    Q_OBJECT
public:
    CResultTip();
    ~CResultTip() override;

    bool Create();
    bool IsCreated() const { return m_bCreated; }
    void SetFont(const QFont& font, bool bRedraw);   // kept as the widget's own font
    void SetText(const QString& text);
    bool SizeToText(const QString& text);
    void ShowAt(const QPoint* point);

    // Where pointer motion cannot reach the popup (a Wayland session, where
    // X clients see no motion over native windows), it goes after a while
    // or at a click instead. A failed grab arms the timer too.
    void SetNoMotionSession(bool bNoMotion) { m_bNoMotionSession = bNoMotion; }
    bool IsHideTimerArmed() const { return m_hideTimer.isActive(); }
    static int HideDelayMs(int nTextBytes);

    static constexpr int MARGIN_X = 8;    // text extent to outer size
    static constexpr int MARGIN_Y = 4;
    static constexpr int OVERLAP = 4;     // the pointer lies this far inside
    static constexpr int TEXT_BYTES = 254;
    static constexpr int HIDE_DELAY_MS = 4000;      // a short text; longer ones stay longer
    static constexpr int HIDE_DELAY_MAX_MS = 8000;

protected:
    void OnMouseMove();
    void OnPaint();

    void OnLButtonDown();

    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Hide();

    bool m_bCreated;
    bool m_bNoMotionSession;
    QTimer m_hideTimer;
    static int s_nMotionsToHide;
};
