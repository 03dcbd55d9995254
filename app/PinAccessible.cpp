#include "PinAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QRegularExpression>

namespace {

// A check box that is checked while pinned, the name and keys of the pin
// command, and "press" and "toggle" both a press on the painted button.
class CPinAccessibleInterface : public QAccessibleWidget {
public:
    explicit CPinAccessibleInterface(CPinAccessible* pin) : QAccessibleWidget(pin, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Pin()->IsPinned();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return Pin()->Name();
        if (t == QAccessible::Accelerator)
            return Pin()->Keys().join(QStringLiteral(", "));
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return { toggleAction(), pressAction() }; }

    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == toggleAction())
            Pin()->Press();
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() || name == toggleAction() ? Pin()->Keys() : QStringList();
    }

private:
    CPinAccessible* Pin() const { return static_cast<CPinAccessible*>(widget()); }
};

QAccessibleInterface* PinAccessibleFactory(const QString&, QObject* object)
{
    if (auto* pin = dynamic_cast<CPinAccessible*>(object))
        return new CPinAccessibleInterface(pin);
    return nullptr;
}

} // namespace

CPinAccessible::CPinAccessible(QWidget* window, const QRect& button, QAction* pinAction,
                               std::function<bool()> pinned, std::function<void(const QPoint&)> press)
    : QWidget(window), m_pAction(pinAction), m_pinned(std::move(pinned)), m_press(std::move(press))
{
    static bool s_bFactoryInstalled = false;
    if (!s_bFactoryInstalled) {
        QAccessible::installFactory(PinAccessibleFactory);
        s_bFactoryInstalled = true;
    }
    // The window's own press handler finds the button, and the window
    // paints it: nothing here takes a click or paints a pixel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(button);
    show();
}

void CPinAccessible::Press() { m_press(geometry().center()); }

// "ピン(&P)": the key mark is shown as an underline, never said.
QString CPinAccessible::Name() const
{
    if (!m_pAction)
        return QString();
    static const QRegularExpression s_mark(QStringLiteral("\\(&.\\)|&"));
    return m_pAction->text().remove(s_mark);
}

QStringList CPinAccessible::Keys() const
{
    QStringList keys;
    if (m_pAction)
        for (const QKeySequence& key : m_pAction->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
    return keys;
}

void CPinAccessible::StateChanged()
{
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}
