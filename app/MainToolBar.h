#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QToolButton;

// The main window's toolbar: picture buttons and separators in one row,
// images cut from a bitmap strip. Buttons carry command ids; a click goes to
// the command's action when it has one, else to the command handler, and
// nothing else, so a pressed button changes only when told (PressButton) or
// when its action's check state changes. A plain widget, not a QToolBar:
// that one brings a popup menu, an extension button and a layout for
// moving and floating, which this row never does.
class CMainToolBar : public QWidget {
    Q_OBJECT
public:
    CMainToolBar();
    ~CMainToolBar() override;

    // A child of parent with control id nID, shown, empty until filled.
    bool Create(QWidget* parent, int nID);

    // The new item's position, or -1: before Create, for a command outside
    // 1 to 0xFFFF, one that the toolbar already has, or a negative image.
    int AddButton(int nCommand, int nImage);
    // Separators carry command 0, as in the resource's item list.
    int AddSeparator(int width);
    // The size of each image that AddBitmap cuts; false for an empty size.
    bool SetBitmapSize(QSize size);
    // Appends nImages images from bitmap resource nBitmapID, the first at
    // the strip's left; the index of the first, or -1 when the bitmap is
    // missing, too small for them, or no image size has been set.
    int AddBitmap(int nImages, int nBitmapID);

    int CommandToIndex(int nCommand) const;   // separators counted; -1 when absent
    int GetButtonCount() const;               // separators included
    // A button that is pressed becomes a toggle (a check box to screen
    // readers); the others stay push buttons.
    bool PressButton(int nCommand, bool bPress);
    bool IsButtonPressed(int nCommand) const;
    int ImageOfButton(int index) const;       // -1 for a separator or no item

    void SetCommandHandler(std::function<void(int nID)> handler);
    // Asked for a button's tooltip, with its command id, whenever one is to
    // show; also names the buttons for accessibility unless a name
    // provider is set.
    void SetToolTipProvider(std::function<QString(int nID)> provider);
    // The buttons' names for screen readers, by command id.
    void SetNameProvider(std::function<QString(int nID)> provider);
    // The button of nCommand clicks the action, and is a toggle pressed
    // exactly while a checkable action is checked. False without a button.
    bool AttachAction(int nCommand, QAction* action);
    QAction* ActionOf(int nCommand) const;

    QToolButton* ButtonAt(int index) const;   // nullptr for a separator

    // The items side by side from the left, as tall as the tallest button.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Item {
        int nCommand;          // 0 for a separator
        int nImage;            // -1 for a separator
        QWidget* pWidget;
    };

    void OnButtonClicked(int nCommand);
    bool OnNeedText(int nCommand, const QPoint& globalPos, QWidget* button);
    void OnSysColorChange();
    void OnPaint();
    void UpdateImages();
    int ScalesWanted() const;
    bool GetFaceRange(QColor* pDarkest, QColor* pLightest) const;
    void UpdateAccessibleNames();
    void FitToContents();
    void LayOut();
    QSize ButtonSize() const;
    const Item* FindButton(int nCommand) const;

    QVector<Item> m_items;
    QVector<QImage> m_images;   // as drawn, the face see-through
    QVector<QIcon> m_icons;     // the images as they read on the face now
    int m_nScales = 0;          // the whole scale factors the icons have copies for
    QSize m_bitmapSize;
    bool m_bCreated;
    std::function<void(int)> m_onCommand;
    std::function<QString(int)> m_toolTipText;
    std::function<QString(int)> m_nameText;
};
