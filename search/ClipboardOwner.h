#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;

// The desktop clipboard, written by a program with no window. In a Wayland
// session wl-copy (wl-clipboard) takes the text to the compositor: an X
// client that has no focus cannot reach the Wayland clipboard through
// XWayland. Elsewhere, or without wl-copy, this object owns the X CLIPBOARD
// selection and hands the text to whoever asks until another program takes
// the selection: the process must live that long (IsOwner).
class CClipboardOwner : public QObject {
public:
    CClipboardOwner();
    ~CClipboardOwner() override;

    // Short texts (the results' 127 bytes at most) in one property each.
    bool SetText(const QByteArray& text);
    bool IsOwner() const { return m_bOwner; }

private:
    bool SetWaylandText(const QByteArray& text);
    bool OpenX();
    void CloseX();
    bool SetXText(const QByteArray& text);
    void OnXEvents();
    void Dispatch(void* event);
    void OnSelectionRequest(const void* request);

    xcb_connection_t* m_pConnection = nullptr;
    QSocketNotifier* m_pNotifier = nullptr;
    uint32_t m_window = 0;       // input-only, never mapped: the selection's owner
    uint32_t m_time = 0;         // the server time the selection was taken at
    uint32_t m_atoms[6] = {};    // CLIPBOARD and the targets, in s_atomNames' order
    bool m_bOwner = false;
    QByteArray m_text;
};
