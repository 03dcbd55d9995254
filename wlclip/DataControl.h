#pragma once

#include <cstddef>
#include <string>

// The clipboard of a Wayland compositor read on a connection of our own
// through the data-control protocol (zwlr_data_control_manager_v1, offered
// by wlroots compositors such as sway, and by kwin; not by mutter), without
// starting a process. No Qt: `brisko --instant` reads through it before any
// Qt is loaded, and the running copy drives it from its event loop.

struct wl_callback;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_offer_v1;

enum DataControlResult {
    DC_TEXT,          // the clipboard's text, whole
    DC_NO_TEXT,       // no selection, or none offered as text
    DC_FAILED,        // the read broke off: Why() says how
    DC_TOO_LONG,      // more than the bound given
    DC_NO_ANSWER,     // the owner was asked and has not handed the text over
    DC_UNAVAILABLE,   // no compositor to reach, no seat or no data-control: read another way
    DC_PENDING,       // not decided yet: wait for Fd() to become readable
};

// One read: connect, find the seat and the manager, take the selection's
// offer, pick a text type, receive it through a pipe. It waits only on
// Fd(), and Step() never blocks, so that an event loop can drive it; the
// deadline is the caller's. The destructor gives up and destroys
// everything, the connection last. bPrimary reads the primary selection
// instead (version 2 of the manager; without it, DC_UNAVAILABLE).
class CDataControlRead {
public:
    explicit CDataControlRead(std::size_t nMaxBytes, bool bPrimary = false);
    ~CDataControlRead();
    CDataControlRead(const CDataControlRead&) = delete;
    CDataControlRead& operator=(const CDataControlRead&) = delete;

    // Connects to WAYLAND_DISPLAY and asks what it offers: DC_PENDING, or
    // DC_UNAVAILABLE when no compositor answers the connection.
    DataControlResult Start();
    // Does what can be done without waiting: DC_PENDING, or the result.
    DataControlResult Step();

    int Fd() const;                                      // the compositor's socket, then the pipe
    bool IsReceiving() const { return m_pipe >= 0; }     // the owner has been asked
    const std::string& Text() const { return m_strText; }   // what came so far
    const std::string& Why() const { return m_strWhy; }     // for DC_FAILED

private:
    friend struct DataControlListeners;
    struct Offer;

    DataControlResult Negotiate();
    DataControlResult Receive();
    DataControlResult Decide(DataControlResult result, const std::string& why = std::string());
    void Sync();
    void AskOwner(const Offer& offer);

    void OnGlobal(wl_registry* registry, unsigned name, const char* interface, unsigned version);
    void OnDataOffer(zwlr_data_control_offer_v1* proxy);
    void OnSelection(zwlr_data_control_offer_v1* proxy, bool bPrimary);
    void OnFinished();
    void OnSynced();

    std::size_t m_nMaxBytes;
    bool m_bPrimary;                  // the primary selection, not the clipboard
    wl_display* m_pDisplay = nullptr;
    wl_registry* m_pRegistry = nullptr;
    wl_seat* m_pSeat = nullptr;
    zwlr_data_control_manager_v1* m_pManager = nullptr;
    zwlr_data_control_device_v1* m_pDevice = nullptr;
    wl_callback* m_pSync = nullptr;   // the round trip awaited
    Offer* m_pOffers = nullptr;       // every offer introduced, newest first
    int m_nSynced = 0;                // round trips completed
    int m_pipe = -1;                  // its read end, once the owner is asked
    DataControlResult m_result = DC_PENDING;
    std::string m_strText;
    std::string m_strWhy;
};

// A whole read that waits, for at most timeoutMs in all: the text in *text
// for DC_TEXT, the reason in *why for DC_FAILED (also when the compositor
// itself does not answer in time). Never DC_PENDING.
DataControlResult ReadDataControlClipboard(std::string* text, std::string* why, int timeoutMs,
                                           std::size_t nMaxBytes, bool bPrimary = false);
