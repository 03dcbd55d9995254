/*
 * Passes GNOME Shell's search calls to the shared service; a result's id carries its whole answer,
 * so no results are kept here between calls.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CSearchService;

// GNOME Shell's search provider interface, version 2, over the service.
// The method names are the interface's.
class CShellSearchAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")
public:
    CShellSearchAdaptor(QObject* parent, CSearchService* service);

    // Runs before the object is registered, so that QtDBus can marshal what GetResultMetas
    // returns.
    static void RegisterTypes();

public slots:
    QStringList GetInitialResultSet(const QStringList& terms);
    QStringList GetSubsearchResultSet(const QStringList& previousResults, const QStringList& terms);
    // Skips an id that does not parse, so the list can be shorter than identifiers.
    QList<QVariantMap> GetResultMetas(const QStringList& identifiers);
    void ActivateResult(const QString& identifier, const QStringList& terms, uint timestamp);
    void LaunchSearch(const QStringList& terms, uint timestamp);

private:
    CSearchService* m_pService;
};
