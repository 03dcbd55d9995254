#include "DataControl.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace {

// The text types asked for, best first; MIME types ignore case. STRING is
// last: an X owner behind XWayland means Latin-1 by it, though Wayland
// owners give the same UTF-8 under every name.
const char* const s_textTypes[] = { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING" };
const int NO_TEXT_TYPE = static_cast<int>(sizeof s_textTypes / sizeof *s_textTypes);

int TextTypeRank(const char* type)
{
    for (int rank = 0; rank < NO_TEXT_TYPE; ++rank)
        if (strcasecmp(type, s_textTypes[rank]) == 0)
            return rank;
    return NO_TEXT_TYPE;
}

long long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

} // namespace

struct CDataControlRead::Offer {
    zwlr_data_control_offer_v1* pProxy;
    Offer* pNext;
    int nRank = NO_TEXT_TYPE;   // of its best text type
    std::string strType;        // that type as the owner spells it
};

// The protocol's listeners, C callbacks that hand each event to the read.
struct DataControlListeners {
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        static_cast<CDataControlRead*>(data)->OnGlobal(registry, name, interface, version);
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void Done(void* data, wl_callback*, uint32_t) { static_cast<CDataControlRead*>(data)->OnSynced(); }
    static void DataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static_cast<CDataControlRead*>(data)->OnDataOffer(offer);
    }
    static void Selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static_cast<CDataControlRead*>(data)->OnSelection(offer, false);
    }
    static void Finished(void* data, zwlr_data_control_device_v1*)
    {
        static_cast<CDataControlRead*>(data)->OnFinished();
    }
    // Only a manager bound at version 2 sends it.
    static void PrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static_cast<CDataControlRead*>(data)->OnSelection(offer, true);
    }
    static void OfferType(void* data, zwlr_data_control_offer_v1*, const char* type)
    {
        auto* offer = static_cast<CDataControlRead::Offer*>(data);
        const int rank = TextTypeRank(type);
        if (rank < offer->nRank) {
            offer->nRank = rank;
            offer->strType = type;
        }
    }

    static const wl_registry_listener s_registry;
    static const wl_callback_listener s_sync;
    static const zwlr_data_control_device_v1_listener s_device;
    static const zwlr_data_control_offer_v1_listener s_offer;
};

const wl_registry_listener DataControlListeners::s_registry = { Global, GlobalRemove };
const wl_callback_listener DataControlListeners::s_sync = { Done };
const zwlr_data_control_device_v1_listener DataControlListeners::s_device = { DataOffer, Selection, Finished,
                                                                             PrimarySelection };
const zwlr_data_control_offer_v1_listener DataControlListeners::s_offer = { OfferType };

CDataControlRead::CDataControlRead(std::size_t nMaxBytes, bool bPrimary) : m_nMaxBytes(nMaxBytes), m_bPrimary(bPrimary)
{
}

CDataControlRead::~CDataControlRead()
{
    if (m_pipe >= 0)
        close(m_pipe);
    while (Offer* offer = m_pOffers) {
        m_pOffers = offer->pNext;
        zwlr_data_control_offer_v1_destroy(offer->pProxy);
        delete offer;
    }
    if (m_pDevice)
        zwlr_data_control_device_v1_destroy(m_pDevice);
    if (m_pManager)
        zwlr_data_control_manager_v1_destroy(m_pManager);
    if (m_pSeat)
        wl_seat_destroy(m_pSeat);
    if (m_pSync)
        wl_callback_destroy(m_pSync);
    if (m_pRegistry)
        wl_registry_destroy(m_pRegistry);
    if (m_pDisplay) {
        wl_display_flush(m_pDisplay);
        wl_display_disconnect(m_pDisplay);
    }
}

DataControlResult CDataControlRead::Start()
{
    m_pDisplay = wl_display_connect(nullptr);
    if (!m_pDisplay)
        return Decide(DC_UNAVAILABLE);
    m_pRegistry = wl_display_get_registry(m_pDisplay);
    wl_registry_add_listener(m_pRegistry, &DataControlListeners::s_registry, this);
    // Done once every global has been announced.
    Sync();
    return Step();
}

int CDataControlRead::Fd() const
{
    if (m_pipe >= 0)
        return m_pipe;
    return m_pDisplay ? wl_display_get_fd(m_pDisplay) : -1;
}

DataControlResult CDataControlRead::Step()
{
    if (m_result != DC_PENDING)
        return m_result;
    return m_pipe >= 0 ? Receive() : Negotiate();
}

// Runs the events that have come, without waiting for more. A connection
// that breaks, or a protocol error, before the owner is asked leaves the
// read to another way, which can say why.
DataControlResult CDataControlRead::Negotiate()
{
    for (;;) {
        if (m_result != DC_PENDING)
            return m_result;
        if (m_pipe >= 0)
            return Receive();
        if (wl_display_prepare_read(m_pDisplay) != 0) {
            if (wl_display_dispatch_pending(m_pDisplay) < 0)
                return Decide(DC_UNAVAILABLE);
            continue;
        }
        // The requests are a few dozen bytes: the socket always takes them.
        if (wl_display_flush(m_pDisplay) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(m_pDisplay);
            return Decide(DC_UNAVAILABLE);
        }
        pollfd p { wl_display_get_fd(m_pDisplay), POLLIN, 0 };
        if (poll(&p, 1, 0) <= 0) {
            wl_display_cancel_read(m_pDisplay);
            return DC_PENDING;
        }
        if (wl_display_read_events(m_pDisplay) < 0 || wl_display_dispatch_pending(m_pDisplay) < 0)
            return Decide(DC_UNAVAILABLE);
    }
}

DataControlResult CDataControlRead::Receive()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(m_pipe, buffer, sizeof buffer);
        if (n > 0) {
            if (static_cast<std::size_t>(n) > m_nMaxBytes - m_strText.size())
                return Decide(DC_TOO_LONG);
            m_strText.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // The owner closed its end: that is the whole text.
            return Decide(DC_TEXT);
        } else if (errno == EAGAIN) {
            return DC_PENDING;
        } else if (errno != EINTR) {
            return Decide(DC_FAILED, std::string("cannot read what the clipboard's owner sends: ")
                                         + std::strerror(errno));
        }
    }
}

DataControlResult CDataControlRead::Decide(DataControlResult result, const std::string& why)
{
    m_result = result;
    m_strWhy = why;
    if (result != DC_TEXT)
        m_strText.clear();
    return result;
}

void CDataControlRead::Sync()
{
    m_pSync = wl_display_sync(m_pDisplay);
    wl_callback_add_listener(m_pSync, &DataControlListeners::s_sync, this);
}

void CDataControlRead::OnGlobal(wl_registry* registry, unsigned name, const char* interface, unsigned version)
{
    // Version 1 of each is all the clipboard needs, and spares the primary
    // selection's events; the first seat is the one wl-paste reads too.
    const unsigned wanted = m_bPrimary ? 2 : 1;
    if (!m_pSeat && std::strcmp(interface, wl_seat_interface.name) == 0)
        m_pSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!m_pManager && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0
             && version >= wanted)
        m_pManager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, wanted));
}

void CDataControlRead::OnSynced()
{
    wl_callback_destroy(m_pSync);
    m_pSync = nullptr;
    if (++m_nSynced == 1) {
        if (!m_pSeat || !m_pManager) {
            Decide(DC_UNAVAILABLE);
            return;
        }
        // A new device is told the selection at once; the round trip after
        // it tells a compositor that says nothing of an empty clipboard (or
        // has no primary selection).
        m_pDevice = zwlr_data_control_manager_v1_get_data_device(m_pManager, m_pSeat);
        zwlr_data_control_device_v1_add_listener(m_pDevice, &DataControlListeners::s_device, this);
        Sync();
    } else if (m_result == DC_PENDING && m_pipe < 0) {
        Decide(DC_NO_TEXT);
    }
}

void CDataControlRead::OnDataOffer(zwlr_data_control_offer_v1* proxy)
{
    Offer* offer = new Offer { proxy, m_pOffers, NO_TEXT_TYPE, std::string() };
    m_pOffers = offer;
    zwlr_data_control_offer_v1_add_listener(proxy, &DataControlListeners::s_offer, offer);
}

void CDataControlRead::OnSelection(zwlr_data_control_offer_v1* proxy, bool bPrimary)
{
    // A newer copy while the first is coming: the one asked for is read.
    if (bPrimary != m_bPrimary || m_result != DC_PENDING || m_pipe >= 0)
        return;
    const Offer* offer = m_pOffers;
    while (offer && (!proxy || offer->pProxy != proxy))
        offer = offer->pNext;
    if (!offer || offer->nRank == NO_TEXT_TYPE)
        Decide(DC_NO_TEXT);
    else
        AskOwner(*offer);
}

void CDataControlRead::OnFinished()
{
    if (m_pipe < 0)
        Decide(DC_UNAVAILABLE);
}

void CDataControlRead::AskOwner(const Offer& offer)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        Decide(DC_FAILED, std::string("cannot make a pipe: ") + std::strerror(errno));
        return;
    }
    // The request carries a copy of the write end: ours goes at once, so
    // that the end of the owner's writing is the end of the pipe.
    zwlr_data_control_offer_v1_receive(offer.pProxy, offer.strType.c_str(), ends[1]);
    close(ends[1]);
    m_pipe = ends[0];
    wl_display_flush(m_pDisplay);
}

DataControlResult ReadDataControlClipboard(std::string* text, std::string* why, int timeoutMs,
                                           std::size_t nMaxBytes, bool bPrimary)
{
    text->clear();
    why->clear();
    CDataControlRead read(nMaxBytes, bPrimary);
    const long long deadline = NowMs() + timeoutMs;
    DataControlResult result = read.Start();
    while (result == DC_PENDING) {
        const long long left = deadline - NowMs();
        if (left <= 0)
            break;
        pollfd p { read.Fd(), POLLIN, 0 };
        poll(&p, 1, static_cast<int>(left));
        result = read.Step();
    }
    if (result == DC_PENDING) {
        if (read.IsReceiving())
            return DC_NO_ANSWER;
        *why = "the compositor does not answer (gave up after " + std::to_string(timeoutMs) + " ms)";
        return DC_FAILED;
    }
    if (result == DC_TEXT)
        *text = read.Text();
    else
        *why = read.Why();
    return result;
}
