#pragma once

#include <QDBusAbstractAdaptor>
#include <QList>
#include <QString>
#include <QVariantMap>

class CSearchService;

// One match as KRunner's D-Bus runners give it: (sssida{sv}).
struct RemoteMatch {
    QString id;
    QString text;
    QString iconName;
    int type = 0;              // KRunner's match type
    double relevance = 0;
    QVariantMap properties;
};
typedef QList<RemoteMatch> RemoteMatches;

// An action offered on every match: (sss).
struct RemoteAction {
    QString id;
    QString text;
    QString iconName;
};
typedef QList<RemoteAction> RemoteActions;

Q_DECLARE_METATYPE(RemoteMatch)
Q_DECLARE_METATYPE(RemoteAction)

// KRunner's D-Bus runner interface over the service. The method names are
// the interface's.
class CKRunnerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")
public:
    CKRunnerAdaptor(QObject* parent, CSearchService* service);

    // The types above, made known to QtDBus once before the object is
    // registered.
    static void RegisterTypes();

public slots:
    RemoteActions Actions();
    RemoteMatches Match(const QString& query);
    void Run(const QString& matchId, const QString& actionId);
    void Teardown();

private:
    CSearchService* m_pService;
};
