#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

// The trigger key grabbed on the X11 root window, for every combination of
// the lock modifiers, so that a press anywhere on the desktop reaches us.
class CVigilKey : public QAbstractNativeEventFilter {
public:
    CVigilKey();
    ~CVigilKey() override { Ungrab(); }
    CVigilKey(const CVigilKey&) = delete;
    CVigilKey& operator=(const CVigilKey&) = delete;

    // The X keysym of a virtual-key code, 0 when it has none here.
    static std::uint32_t KeysymOf(int nVirtKey);

    // True when the key is grabbed; otherwise *why says what stopped it.
    // When another program holds the key, it is tried again every few
    // seconds until it is ours or Ungrab is called.
    bool Grab(QWidget* window, std::uint32_t keysym, unsigned int nCommand, QString* why);
    void Ungrab();
    bool IsGrabbed() const { return m_pConn != nullptr; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grabbed { std::uint32_t root; std::uint8_t keycode; std::uint16_t mods; };

    bool TryGrab(int* pErrorCode, QString* why);
    void Retry();

    xcb_connection_t* m_pConn = nullptr;   // set only while grabbed
    std::vector<Grabbed> m_grabs;
    std::uint16_t m_lockMods = 0;          // Lock and NumLock, ignored in a press
    QPointer<QWidget> m_pWindow;           // set only while grabbed
    QPointer<QWidget> m_pTarget;           // the window asked for, grabbed or not
    std::uint32_t m_keysym = 0;
    unsigned int m_nCommand = 0;
    QTimer m_retry;
};
