#include "DialogBuilder.h"

#include "AppIconEngine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace {

const char* const s_idProperty = "dlgCtrlId";

int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

bool IsClass(const DialogItem& item, const char* name)
{
    return qstricmp(item.className, name) == 0;
}

// The caller's control when it made one of class T (or a subclass), a new T
// when it made none; nullptr when it made one of another class.
template <typename T> T* ControlOf(QWidget* made, QWidget* parent)
{
    return made ? qobject_cast<T*>(made) : new T(parent);
}

// A button's or label's caption is short fixed text that looks the same
// unshaped (compared pixel for pixel at 8 to 24 px, regular and bold).
// Unshaped, the start never copies the CJK font's substitution and
// positioning tables (about 0.6 MB resident); text the user types is
// still shaped.
void DrawCaptionUnshaped(QWidget* control)
{
    QFont font = control->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    control->setFont(font);
}

// made is the caller's own control for the item, or nullptr. One of a class
// the builder knows is set up as the builder's own would be.
QWidget* MakeControl(const DialogItem& item, QWidget* parent, QWidget* made)
{
    const QString text = QString::fromUtf8(item.text);
    if (IsClass(item, "EDIT")) {
        if (item.style & ES_MULTILINE) {
            auto* edit = ControlOf<QPlainTextEdit>(made, parent);
            if (!edit)
                return made;
            // Only the bars the style names show: without one the text still
            // scrolls with the caret. ES_AUTOHSCROLL keeps a long line unwrapped.
            edit->setLineWrapMode((item.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            edit->setTabChangesFocus(true);   // Tab leaves the editor, as in any dialog
            edit->setPlainText(text);
            if (!(item.style & WS_BORDER))
                edit->setFrameShape(QFrame::NoFrame);
            return edit;
        }
        auto* edit = ControlOf<QLineEdit>(made, parent);
        if (!edit)
            return made;
        edit->setText(text);
        edit->setFrame(item.style & WS_BORDER);
        return edit;
    }
    if (IsClass(item, "BUTTON")) {
        auto* button = ControlOf<QPushButton>(made, parent);
        if (!button)
            return made;
        button->setText(text);
        button->setDefault(item.style & BS_DEFPUSHBUTTON);
        DrawCaptionUnshaped(button);
        return button;
    }
    if (IsClass(item, "STATIC")) {
        auto* label = ControlOf<QLabel>(made, parent);
        if (!label)
            return made;
        label->setText(text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        DrawCaptionUnshaped(label);
        return label;
    }
    if (IsClass(item, "SysListView32")) {
        auto* list = ControlOf<QTreeWidget>(made, parent);
        if (!list)
            return made;
        list->setRootIsDecorated(false);
        list->setAccessibleName(text);
        return list;
    }
    return made ? made : new QWidget(parent);
}

} // namespace

QFont DialogFont(const DialogTemplate& t)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK"),
                       QStringLiteral("sans-serif") });
    font.setPointSize(t.pointSize > 0 ? t.pointSize : 9);
    return font;
}

DialogUnits DialogUnits::Of(const QFont& font)
{
    // The average of the 52 letters, rounded, as dialog units are defined:
    // their advances, without pair kerning, so shaping is not needed.
    QFont unshaped = font;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    const QFontMetrics fm(unshaped);
    const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    units.baseX = (width / 26 + 1) / 2;
    units.baseY = fm.height();
    return units;
}

int DialogUnits::X(int du) const { return MulDiv(du, baseX, 4); }
int DialogUnits::Y(int du) const { return MulDiv(du, baseY, 8); }
QRect DialogUnits::Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
QSize DialogUnits::Size(int cx, int cy) const { return QSize(X(cx), Y(cy)); }

QSize BuildDialog(QWidget* dialog, const DialogTemplate& t, QPoint origin, const ControlFactory& factory)
{
    const QFont font = DialogFont(t);
    dialog->setFont(font);
    if (t.caption)
        dialog->setWindowTitle(QString::fromUtf8(t.caption));
    const DialogUnits units = DialogUnits::Of(font);
    for (int n = 0; n < t.count; ++n) {
        const DialogItem& item = t.items[n];
        QWidget* control = MakeControl(item, dialog, factory ? factory(item, dialog) : nullptr);
        control->setProperty(s_idProperty, item.id);
        control->setObjectName(QStringLiteral("ctrl%1").arg(item.id));
        control->setGeometry(units.Rect(item.x, item.y, item.cx, item.cy).translated(origin));
        if (!(item.style & WS_TABSTOP))
            control->setFocusPolicy(Qt::NoFocus);
        control->setVisible(item.style & WS_VISIBLE);
    }
    return units.Size(t.cx, t.cy);
}

QWidget* GetDlgItem(const QWidget* dialog, int id)
{
    for (QObject* child : dialog->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->property(s_idProperty).isValid() && widget->property(s_idProperty).toInt() == id)
            return widget;
    }
    return nullptr;
}

int GetDlgCtrlID(const QWidget* control)
{
    const QVariant id = control->property(s_idProperty);
    return id.isValid() ? id.toInt() : 0;
}

QIcon LoadAppIcon()
{
    return QIcon(new CAppIconEngine);
}
