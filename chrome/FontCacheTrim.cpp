#include "FontCacheTrim.h"

#include <QCoreApplication>
#include <QFont>
#include <QSet>
#include <QString>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Each new glyph read maps in a stretch of its font file (tens of kilobytes
// for a large collection such as the CJK fonts) and a cached image; a few
// dozen of them stay well under a megabyte or two. Reloading the fonts costs
// the next paint a few milliseconds. Plain ASCII is always in the caches and
// does not count.
const int NEW_CHARACTERS = 32;
// The drop waits for the paint that showed the last character.
const int TRIM_DELAY_MS = 1000;

QSet<char32_t>& SeenCharacters()
{
    static QSet<char32_t> s_seen;
    return s_seen;
}

QTimer* TrimTimer()
{
    static QTimer* s_pTimer = nullptr;
    if (!s_pTimer && QCoreApplication::instance()) {
        s_pTimer = new QTimer(QCoreApplication::instance());
        s_pTimer->setSingleShot(true);
        s_pTimer->setInterval(TRIM_DELAY_MS);
        QObject::connect(s_pTimer, &QTimer::timeout, &TrimFontCaches);
    }
    return s_pTimer;
}

} // namespace

void NoteTextShown(const QString& text)
{
    QSet<char32_t>& seen = SeenCharacters();
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x80)
            seen.insert(c);
    }
    if (seen.size() < NEW_CHARACTERS)
        return;
    QTimer* timer = TrimTimer();
    if (timer && !timer->isActive())
        timer->start();
}

void TrimFontCaches()
{
    SeenCharacters().clear();
    // Qt's own way to drop every cached font engine with its glyphs: fonts
    // in use notice the new cache and load their engines again.
    QFont::cleanup();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
