#pragma once

#include "CalcValue.h"
#include "ClipboardOwner.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// One answer to a launcher's query: the expression and its value.
struct SearchAnswer {
    QByteArray expr;
    CalcValue value;
};

// What the launchers' two interfaces share: the evaluation of a query, the
// answer's texts and its id, and the two things an answer can do. A query
// that needs variables is evaluated by the running window program, with
// its options and variables; every other one by the engine here, with
// variables off, which gives the same. Neither ever defines or changes a
// variable.
class CSearchService : public QObject {
public:
    CSearchService();

    // True, with *answer, when query evaluates without an error.
    bool Answer(const QByteArray& query, SearchAnswer* answer);

    // An answer's id holds its value and expression whole, so that every
    // later call on it (texts, copying, opening) needs no second evaluation
    // and survives a new start of this program.
    static QString AnswerId(const SearchAnswer& answer);
    static bool ParseId(const QString& id, SearchAnswer* answer);
    // The instant popup's line for the answer, and its result alone.
    static QString Line(const SearchAnswer& answer);
    static QByteArray ResultText(const SearchAnswer& answer);

    // The result onto the clipboard, as the window's clipboard output puts
    // its answer there.
    void Copy(const SearchAnswer& answer);
    // The expression into the window's editor and the window shown; the
    // window program is started first when none runs.
    void Open(const QByteArray& expr);

    // Every call restarts the wait after which an idle service ends.
    void Touch();

private:
    void OnIdle();
    void OnStartPoll();

    CClipboardOwner m_clipboard;
    QTimer m_idle;
    QTimer m_startPoll;           // waits for a window program this service started
    int m_nStartPolls = 0;
    QByteArray m_pendingOpen;     // for that window, once it listens
};
