/*
 * Puts off loading a toolbar's extension arrow until something draws or measures it. The style
 * answers a request for that arrow with an icon whose engine only remembers what to ask; each
 * engine call that needs the picture goes through one accessor, which fetches the real icon once
 * and then reuses it. Other standard icons are fetched at once.
 */
#include "ToolBarStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// A style's standard icon, asked of the style the first time it is needed.
class CDeferredIconEngine : public QIconEngine {
public:
    CDeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option)
        : m_pStyle(style), m_which(which), m_bHasOption(option != nullptr)
    {
        // Copied, since the caller's option may be gone by the time the icon is drawn.
        if (option)
            m_option = *option;   // only its direction matters here
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override
    {
        // The copy starts unloaded and asks the style again on its own first use.
        return new CDeferredIconEngine(m_pStyle, m_which, m_bHasOption ? &m_option : nullptr);
    }

private:
    const QIcon& Icon()
    {
        // A flag rather than a null check on the icon, so a style that has none is asked only
        // once.
        if (!m_bLoaded) {
            m_icon = m_pStyle->standardIcon(m_which, m_bHasOption ? &m_option : nullptr);
            m_bLoaded = true;
        }
        return m_icon;
    }

    // Not owned: the style must outlive every icon that has yet to load.
    const QStyle* m_pStyle;
    QStyle::StandardPixmap m_which;
    bool m_bHasOption;
    QStyleOption m_option;
    QIcon m_icon;
    bool m_bLoaded = false;
};

} // namespace

// QProxyStyle takes ownership of its base, so it gets its own instance, not the application's.
CToolBarStyle::CToolBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QIcon CToolBarStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                  const QWidget* widget) const
{
    // The engine gets the base style: asking this one would return another deferred icon, without
    // end.
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new CDeferredIconEngine(baseStyle(), standardIcon, option));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
