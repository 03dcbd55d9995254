#pragma once

#include "ChromeDrag.h"
#include "Clipboard.h"
#include "EdgeFollower.h"
#include "ExprEdit.h"
#include "MainToolBar.h"
#include "ResultTip.h"
#include "TrayIcon.h"
#include "VarListDlg.h"

#include <QByteArray>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <cstdint>
#include <string>

struct CalcOptions;
struct CalcResult;
class CActivationWatch;
class CPinAccessible;
class QAction;
class QEventLoop;
class QMenu;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;

// The main window: editor, answer field, toolbar and tray icon, run modally
// for the life of the process. Hiding it to the tray never ends that run.
class CTallyDlg : public QWidget {
    Q_OBJECT
public:
    explicit CTallyDlg(QWidget* parent = nullptr);
    ~CTallyDlg() override;

    // Creates and shows the window, runs until it ends; -1 when its creation
    // was refused, else IDOK or IDCANCEL.
    int DoModal();
    void EndDialog(int nResult);

    // The window's creation and initialisation, shown; false when refused.
    bool Create();

    // Menu item, toolbar button, dialog button, tray click and trigger all
    // end here.
    void OnCommand(int nID);

    // For the programs that drive the window, as the benches do.
    QPlainTextEdit* Editor() const { return m_pEditor; }
    QLineEdit* AnswerField() const { return m_pAnswer; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // The tests drive the window as its user does; these two reach what no
    // user can: the caption style the chrome is drawn for and a clipboard
    // owner that answers late (TallyDlgTest), a popup position past the
    // last (MenuTrayTest).
    friend class TallyDlgTest;
    friend class MenuTrayTest;

    // The window (TallyDlg.cpp)
    int OnCreate();
    bool OnInitDialog();
    void OnDestroy();
    void OnSize(int nType, int cx, int cy);
    void LayoutEditor();
    QRect ClientRect() const;
    QString OnToolTipText(int nID) const;
    bool UpdateData(bool bSaveAndValidate = true);
    void SetControlText(QWidget* control, const QByteArray& text);
    static QString ControlText(const QWidget* control);
    void OnOK();
    void OnCancel();

    // The commands (TallyDlgCommands.cpp)
    // True when a command that evaluates must be refused: an evaluation
    // waits in the define-time prompt.
    static bool EvaluationSuspended();
    // The options an evaluation runs with: the window's for the editor's
    // text; for text from the clipboard, the trigger or the launcher, which
    // may come from anywhere, the same without automatic definition.
    CalcOptions EditorOptions() const;
    CalcOptions ForeignTextOptions() const;
    // Every evaluation of the window's goes through here, so that the
    // define-time prompt always follows its option. Evaluate's result.
    int Evaluate(const QByteArray& text, const CalcOptions& options, CalcResult& result);
    // The answer or the error text into the answer member and the tray's
    // tooltip; nErrorPos gets the error position, 0 on success.
    void EvaluateText(const QByteArray& text, const CalcOptions& options, int& nErrorPos);
    void SelectInEditor(int nErrorPos);
    void ToggleOption(int& bFlag, int nID);
    void HideWindow();
    void OnQuit();
    void OnPin();
    void OnShow();
    void OnErase();
    void OnCalcLine();
    void OnCalcAll();
    void OnShowVars();
    void OnClearVars();
    void OnAutoDefine();
    void OnUseVariables();
    void OnAskOnDefine();
    void OnFont();
    void OnAllowReturn();
    void OnHelpContents();
    void OnAppAbout();
    void OnIDOK();
    void OnIDCANCEL();

    // The clipboard and the instant evaluation (TallyDlgClipboard.cpp)
    void OnClipInput();
    void ClipInputText(const QByteArray& text);
    void OnClipOutput();
    void OnInstant();
    // The instant evaluation of expr: the popup with its display text at
    // the pointer (command 102 once the text, from the clipboard or sent
    // with the trigger, is there).
    void InstantEvaluate(const QByteArray& expr);
    QPoint PointerPosition() const;

    // The desktop launcher's requests (TallyDlgSearch.cpp)
    void ServeSearch();
    // The answer line to a launcher's query: evaluated with the options and
    // variables, changing none.
    std::string SearchEvaluate(const QByteArray& text);
    void OnOpenText();
    // A paste asked in the editor: the clipboard (or the selection) is read
    // as the commands read it, and its text goes in at when it fits.
    void OnEditorPaste(QClipboard::Mode mode, const QTextCursor& at);
    // Whether text may go in place of at's selection; when it may not, the
    // answer field says why.
    bool EditorTakes(const QByteArray& text, const QTextCursor& at);

    // Actions, menus and the tray (TallyDlgMenus.cpp)
    QAction* MakeAction(int nID, const char* text);
    void CreateActions();
    // The one action of command nID, shared by its toolbar button, its menu
    // items and its keys; checkable for the options. nullptr for a command
    // with none of them.
    QAction* Action(int nID) const { return m_actions.value(nID); }
    void CheckAction(int nID, bool bChecked);
    void NameControls();
    // Popup menu position of menu 131, built with its check marks.
    QMenu* LoadPopupMenu(int nPosition);
    void ShowPopupMenu(int nPosition);
    void OnTrayNotify(CTrayIcon::Click click);
    void OnRButtonDown(int nFlags, const QPoint& point);
    void OnMenu();

    // The caption bar, the frame and the activation (TallyDlgChrome.cpp)
    void PaintChrome(QPainter* dc, QRect* pRect);
    void OnPaint(const QRect& dirty);
    void OnActivateApp(bool bActive);
    void OnLButtonDown(int nFlags, const QPoint& point);

    QFont m_font;                  // the font last chosen; the default one until then
    CVarListDlg m_varListDlg;
    CResultTip m_resultTip;
    QByteArray m_strExpr;          // the editor's text, UTF-8
    QByteArray m_strAnswer;        // the answer field's text, UTF-8
    uint32_t m_dwCaptionStyle;     // the style the chrome is drawn for
    int m_bAutoDefine;             // "自動的に変数を定義"
    int m_bAskOnDefine;            // "変数の定義時に入力"
    int m_bUseVariables;           // "変数を使う"
    CMainToolBar m_toolBar;
    QIcon m_hIcon;
    QImage m_bmpUnpinned;
    QImage m_bmpPinned;
    int m_bPinned;                 // stays shown when another program becomes active
    int m_bAppActive;              // this program is the active application

    typedef void (CTallyDlg::*CommandHandler)();
    struct CommandEntry {
        int nID;
        CommandHandler pfnHandler;
    };
    static const CommandEntry s_commandMap[];

    // The clipboard commands read through it; one read at a time.
    CClipboard m_clipboard;
    CClipboard m_selection;        // the primary selection, for the middle button's paste
    CExprEdit* m_pEditor;
    QLineEdit* m_pAnswer;
    QPushButton* m_pDefaultButton;
    CTrayIcon m_trayIcon;
    QEventLoop* m_pLoop;
    int m_nModalResult;
    bool m_bCreated;
    bool m_bDestroyed;             // hook and tray icon removed
    bool m_bWantReturn;            // Enter makes a line break in the editor
    quint64 m_nEscapeReleased = 0;  // the key event time Esc was last let go at, 0 before
    bool m_bVarListShown;          // the variable table has been shown once
    QMap<int, QAction*> m_actions; // by command id
    bool m_bPinOnlyPaint;          // the next paint is the pin button's alone
    CChromeDrag m_drag;            // a move or resize started on the chrome
    CActivationWatch* m_pActivation;   // the program active or not, from the X focus
    CPinAccessible* m_pPinAccessible = nullptr;   // the pin button as screen readers find it

    // The editor follows the right and bottom edges with its first margins.
    CEdgeFollower m_editorEdges;
};
