#include "TallyDlg.h"

#include "ActivationWatch.h"
#include "Chrome.h"
#include "CommandEvent.h"
#include "DialogBuilder.h"
#include "InputDlg.h"
#include "LoadToolBarResource.h"
#include "ResBitmap.h"
#include "Session.h"
#include "ShortcutPortal.h"
#include "Vigil.h"
#include "resource.h"
#include "ResStrings.h"
#include "toolbar128.h"
#include "accelerators.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextCursor>

// A dialog to the window manager, not a normal window: tiling ones (sway,
// i3) then float it at its own size instead of filling the screen with it.
// Stacking, frame and resizing stay as they are elsewhere.
CTallyDlg::CTallyDlg(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_dwCaptionStyle(0), m_bAutoDefine(0), m_bAskOnDefine(0), m_bUseVariables(0),
      m_hIcon(LoadAppIcon()), m_bPinned(0), m_bAppActive(0), m_selection(nullptr, QClipboard::Selection),
      m_pEditor(nullptr), m_pAnswer(nullptr), m_pDefaultButton(nullptr), m_pLoop(nullptr),
      m_nModalResult(IDCANCEL), m_bCreated(false), m_bDestroyed(false), m_bWantReturn(false), m_bVarListShown(false),
      m_bPinOnlyPaint(false), m_drag(this), m_pActivation(nullptr)
{
    setWindowIcon(m_hIcon);
    setMouseTracking(true);   // the sizing band shows its cursors
    m_bmpUnpinned = LoadResBitmap(IDB_UNPINNED);
    m_bmpPinned = LoadResBitmap(IDB_PINNED);
}

CTallyDlg::~CTallyDlg()
{
    OnDestroy();
}

QRect CTallyDlg::ClientRect() const { return ChromeClientRect(size()); }

// Its own loop rather than QDialog::exec(): that one ends when the window
// is hidden, and this window hides to the tray for as long as it runs.
int CTallyDlg::DoModal()
{
    if (!Create())
        return -1;
    QEventLoop loop;
    m_pLoop = &loop;
    loop.exec();
    m_pLoop = nullptr;
    OnDestroy();
    hide();
    return m_nModalResult;
}

bool CTallyDlg::Create()
{
    if (m_bCreated)
        return true;
    if (OnCreate() < 0)
        return false;
    const DialogTemplate& t = *FindDialogTemplate(IDD_TALLY);
    const QSize client = BuildDialog(this, t, ClientRect().topLeft(),
        [](const DialogItem& item, QWidget* parent) -> QWidget* {
            return item.id == IDC_EXPR ? new CExprEdit(parent) : nullptr;
        });
    resize(client + 2 * GetChromeMetrics().F);
    m_pEditor = static_cast<CExprEdit*>(GetDlgItem(this, IDC_EXPR));
    m_pEditor->SetPasteHandler([this](QClipboard::Mode mode, const QTextCursor& at) { OnEditorPaste(mode, at); });
    m_pEditor->SetInsertGuard([this](const QString& text, const QTextCursor& at) {
        return EditorTakes(text.toUtf8(), at);
    });
    m_pAnswer = static_cast<QLineEdit*>(GetDlgItem(this, IDC_ANSWER));
    m_pDefaultButton = static_cast<QPushButton*>(GetDlgItem(this, ID_CALC_ALL));
    for (int nID : { ID_CALC_ALL, IDOK, ID_MENU }) {
        auto* button = static_cast<QPushButton*>(GetDlgItem(this, nID));
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, nID] { OnCommand(nID); });
    }
    m_pEditor->installEventFilter(this);
    m_pAnswer->installEventFilter(this);
    // Activation follows the X server's keyboard focus, menus or not.
    m_pActivation = new CActivationWatch([this](bool bActive) { OnActivateApp(bActive); }, this);
    CreateActions();
    NameControls();
    m_bCreated = true;
    OnInitDialog();

    // The first position is the desktop's usual one for a dialog: centred.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    return true;
}

void CTallyDlg::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_pLoop)
        m_pLoop->exit(nResult);
}

int CTallyDlg::OnCreate()
{
    if (!m_toolBar.Create(this, IDC_TOOLBAR))
        return -1;
    if (!LoadToolBarResource(m_toolBar, IDR_TOOLBAR))
        return -1;
    m_toolBar.SetCommandHandler([this](int nID) { OnCommand(nID); });
    m_toolBar.SetToolTipProvider([this](int nID) { return OnToolTipText(nID); });
    if (!Vigil_SetMsgHook(this, 121, ID_INSTANT, ID_SHOW))
        return -1;
    // Under XWayland the key grab hears F10 only while a window of ours has
    // the focus; a desktop with a shortcut portal gives it to us everywhere.
    if (IsWaylandSession())
        BindPortalTrigger(this, ID_INSTANT);
    ServeSearch();
    return 0;
}

bool CTallyDlg::OnInitDialog()
{
    UpdateData(false);
    setWindowTitle(QString::fromUtf8(LoadResString(IDS_CAPTION)));
    // Without a notification area now, the icon still waits for one; the
    // rest of the set-up goes on, or the variables and the popup would be
    // lost on such desktops. The icon docks right after the window's first
    // frame, which would otherwise wait for the tray host's answers.
    m_trayIcon.AddAfterFirstFrame(this, m_hIcon, windowTitle(),
                                  [this](CTrayIcon::Click click) { OnTrayNotify(click); });
    m_varListDlg.Create(this);
    m_resultTip.Create();
    m_resultTip.SetNoMotionSession(IsWaylandSession());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The controls are clipped long before the chrome's least size.
    setMinimumSize(ChromeMinimumSize());
    resize(width() + 5, height());
    m_dwCaptionStyle = FindDialogTemplate(IDD_TALLY)->style | 0x00CC0000u;
    if (m_pEditor)
        m_pEditor->setTabStopDistance(DialogUnits::Of(font()).X(4));
    LayoutEditor();
    if (m_pEditor)
        m_pEditor->setFocus();
    return true;
}

void CTallyDlg::OnDestroy()
{
    if (!m_bCreated || m_bDestroyed)
        return;
    m_bDestroyed = true;
    Vigil_UnhookMsgHook();
    m_trayIcon.Delete();
}

void CTallyDlg::LayoutEditor()
{
    if (!m_pEditor)
        return;
    const QRect E = m_pEditor->geometry();
    const QSize change = m_editorEdges.Follow(rect(), E);
    if (!change.isNull())
        m_pEditor->resize(E.size() + change);
}

void CTallyDlg::OnSize(int, int, int)
{
    LayoutEditor();
    ClipChildrenToClient(this);
    update();
}

// The button's text and, so that the keys can be learnt, its keys.
QString CTallyDlg::OnToolTipText(int nID) const
{
    const int nIndex = m_toolBar.CommandToIndex(nID);
    if (static_cast<unsigned>(nIndex) >= static_cast<unsigned>(TOOLTIP_COUNT))
        return QString();
    QString text = QString::fromUtf8(g_toolTipText[nIndex]);
    if (*AcceleratorText(nID))
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(AcceleratorText(nID)));
    return text.left(79);
}

QString CTallyDlg::ControlText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(control))
        return edit->toPlainText();
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    return QString();
}

// An unchanged short text is left alone, so the control keeps its caret
// and selection.
void CTallyDlg::SetControlText(QWidget* control, const QByteArray& text)
{
    const QString value = QString::fromUtf8(text);
    const QString current = ControlText(control);
    if (value == current && current.length() < 256)
        return;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        // A new text replaces the old one as one edit, so that Ctrl+Z
        // brings back what the user had; a long unchanged one only loses
        // its caret and selection, as a rewrite would, and keeps the undo.
        if (value != current) {
            QTextCursor cursor(edit->document());
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.insertText(value);
            cursor.endEditBlock();
        }
        edit->moveCursor(QTextCursor::Start);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(value);
        line->setCursorPosition(0);   // a long answer shows from its start, not its end
    }
}

bool CTallyDlg::UpdateData(bool bSaveAndValidate)
{
    if (!m_pEditor || !m_pAnswer)
        return false;
    if (bSaveAndValidate) {
        m_strExpr = ControlText(m_pEditor).toUtf8();
        m_strAnswer = ControlText(m_pAnswer).toUtf8();
    } else {
        SetControlText(m_pEditor, m_strExpr);
        SetControlText(m_pAnswer, m_strAnswer);
    }
    return true;
}

void CTallyDlg::OnOK() { EndDialog(IDOK); }
void CTallyDlg::OnCancel() { EndDialog(IDCANCEL); }

bool CTallyDlg::event(QEvent* e)
{
    if (e->type() == CommandEvent::EventType()) {
        OnCommand(static_cast<CommandEvent*>(e)->Id());
        return true;
    }
    return QWidget::event(e);
}

bool CTallyDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_pEditor) {
        if (enter && !m_bWantReturn) {
            // Ctrl+Enter still breaks the line, as in any dialog's editor.
            if (key->modifiers() & Qt::ControlModifier)
                m_pEditor->insertPlainText(QStringLiteral("\n"));
            else
                m_pDefaultButton->click();
            return true;
        }
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            m_pEditor->insertPlainText(QStringLiteral("\t"));   // Tab alone moves the focus
            return true;
        }
        return false;
    }
    if (enter) {
        // A focused button takes Enter for itself; elsewhere it is "＝".
        if (auto* button = qobject_cast<QPushButton*>(watched))
            button->click();
        else
            m_pDefaultButton->click();
        return true;
    }
    return false;
}

void CTallyDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Held down, the Esc that closed a menu goes on repeating into the
        // window, a release and a press at one time each (not always marked
        // as a repeat under load): only a fresh press ends it.
        const bool repeat = e->isAutoRepeat() || (m_nEscapeReleased && e->timestamp() == m_nEscapeReleased);
        if (!repeat)
            OnCommand(IDCANCEL);
        return;
    }
    QWidget::keyPressEvent(e);
}

void CTallyDlg::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
        m_nEscapeReleased = e->timestamp();
    QWidget::keyReleaseEvent(e);
}

void CTallyDlg::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    OnSize(0, width(), height());
}

void CTallyDlg::closeEvent(QCloseEvent* e)
{
    // Closing is the Cancel of the modal run, which ends the program.
    e->ignore();
    OnCommand(IDCANCEL);
}
