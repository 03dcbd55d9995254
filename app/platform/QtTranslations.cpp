/*
 * Loads Qt's Japanese base catalogue and installs it application-wide.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Call after the application object exists: it owns the translator, which installing does not take
// over.
bool InstallQtTranslations()
{
    // Debian's qt6-translations-l10n puts qtbase_ja.qm where Qt looks.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
