#include "VarListDlg.h"

#include "CalcEngine.h"
#include "CalcText.h"
#include "DialogBuilder.h"
#include "InputDlg.h"
#include "VarTable.h"
#include "resource.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>

#include <cstring>

namespace {

// Byte order of the UTF-8 labels; the list shows them in descending order.
bool KeyLess(const QByteArray& a, const QByteArray& b)
{
    return std::strcmp(a.constData(), b.constData()) < 0;
}

// From this many rows on, new rows are queued and merged in at once.
const int QUEUE_FROM_ROWS = 2000;

} // namespace

// A row that keeps its label's UTF-8 bytes too: the ordered lookups and
// Qt's sort compare them without asking the item for its text.
class CVarListItem : public QTreeWidgetItem {
public:
    explicit CVarListItem(const QString& label) : m_key(label.toUtf8()) { setText(0, label); }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return KeyLess(m_key, static_cast<const CVarListItem&>(other).m_key);
    }
    const QByteArray m_key;
};

CVarListCtrl::CVarListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(0);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    m_mergeTimer.setSingleShot(true);
    m_mergeTimer.setInterval(0);
    connect(&m_mergeTimer, &QTimer::timeout, this, &CVarListCtrl::MergeQueued);
}

CVarListCtrl::~CVarListCtrl()
{
    for (CVarListItem* item : m_queued)
        delete item;
}

int CVarListCtrl::InsertColumn(int nCol, const QString& heading)
{
    const int count = columnCount();
    if (nCol < 0 || nCol > count)
        nCol = count;
    setColumnCount(count + 1);
    QTreeWidgetItem* head = headerItem();
    for (int c = count; c > nCol; --c)
        head->setText(c, head->text(c - 1));
    head->setText(nCol, heading);
    head->setTextAlignment(nCol, Qt::AlignLeft | Qt::AlignVCenter);
    return nCol;
}

void CVarListCtrl::SetColumnWidth(int nCol, int cx) { setColumnWidth(nCol, cx); }

// The first listed row whose label does not sort before key (bAfterEqual:
// the first one that key sorts before).
int CVarListCtrl::LowerBound(const QByteArray& key, bool bAfterEqual) const
{
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        const QByteArray& row = static_cast<const CVarListItem*>(topLevelItem(middle))->m_key;
        if (bAfterEqual ? KeyLess(row, key) : !KeyLess(key, row))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Each row put into the middle of a long list moves all rows after it: one
// evaluation defining 100,000 variables would move billions. Into a long
// list new rows are queued instead and merged in at once, at the next turn
// of the event loop or before the rows are walked or deleted. Until then a
// queued row has an index after the listed ones.
int CVarListCtrl::InsertItem(int, const QString& label)
{
    // The list keeps its own order, whatever index is asked for.
    auto* item = new CVarListItem(label);
    if (topLevelItemCount() < QUEUE_FROM_ROWS && m_queued.empty()) {
        const int low = LowerBound(item->m_key, true);
        insertTopLevelItem(low, item);
        return low;
    }
    m_queuedIndex.insert(item->m_key, static_cast<int>(m_queued.size()));
    m_queued.push_back(item);
    if (!m_mergeTimer.isActive())
        m_mergeTimer.start();
    return topLevelItemCount() + static_cast<int>(m_queued.size()) - 1;
}

CVarListItem* CVarListCtrl::Row(int nItem) const
{
    const int listed = topLevelItemCount();
    if (nItem < 0 || nItem >= listed + static_cast<int>(m_queued.size()))
        return nullptr;
    return static_cast<CVarListItem*>(nItem < listed ? topLevelItem(nItem) : m_queued[nItem - listed]);
}

void CVarListCtrl::MergeQueued()
{
    m_mergeTimer.stop();
    if (m_queued.empty())
        return;
    const QList<QTreeWidgetItem*> queued(m_queued.begin(), m_queued.end());
    m_queued.clear();
    m_queuedIndex.clear();
    // After the listed rows, then one stable sort: equal labels keep their
    // order, and a new one goes after a listed one, as when it is inserted
    // on its own. The selection and the current row follow their rows, and
    // the list stays scrolled as it was.
    addTopLevelItems(queued);
    sortItems(0, Qt::DescendingOrder);
}

bool CVarListCtrl::SetItemText(int nItem, int nSubItem, const QString& text)
{
    CVarListItem* item = Row(nItem);
    if (!item || nSubItem < 0 || nSubItem >= columnCount())
        return false;
    // The view would look the row up among all rows at every change (and
    // lay them all out again when rows were added since): it repaints what
    // shows instead, once, since a text never changes a row's size.
    const bool blocked = model()->blockSignals(true);
    item->setText(nSubItem, text);
    model()->blockSignals(blocked);
    viewport()->update();
    return true;
}

QString CVarListCtrl::GetItemText(int nItem, int nSubItem) const
{
    const QTreeWidgetItem* item = Row(nItem);
    return item ? item->text(nSubItem) : QString();
}

// The listed rows are always in order, so the first row with the label is
// found by halving: every assignment looks its row up here.
int CVarListCtrl::FindItem(const QString& label) const
{
    const QByteArray key = label.toUtf8();
    const int n = LowerBound(key, false);
    if (n < topLevelItemCount() && static_cast<const CVarListItem*>(topLevelItem(n))->m_key == key)
        return n;
    const auto queued = m_queuedIndex.constFind(key);
    return queued != m_queuedIndex.cend() ? topLevelItemCount() + *queued : -1;
}

// Queued rows are never selected, but the merge moves the listed ones: it
// is done first, so that the index stays right for the deletion after.
int CVarListCtrl::GetFirstSelectedItem()
{
    MergeQueued();
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void CVarListCtrl::DeleteAllItems()
{
    m_mergeTimer.stop();
    for (CVarListItem* item : m_queued)
        delete item;
    m_queued.clear();
    m_queuedIndex.clear();
    clearSelection();
    clear();
}

bool CVarListCtrl::DeleteItem(int nItem)
{
    MergeQueued();
    QTreeWidgetItem* item = takeTopLevelItem(nItem);
    delete item;
    return item != nullptr;
}

void CVarListCtrl::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->ignore();   // the dialog's OK and Cancel
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void CVarListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    emit listDoubleClicked();
}

CVarListDlg::CVarListDlg(QWidget* parent)
    : QDialog(parent), m_bInputAtDefine(0), m_bCreated(false), m_pList(nullptr), m_hIcon(LoadAppIcon())
{
    SetDefineHook(&CVarListDlg::DefineHook);
}

int CVarListDlg::DefineHook(const char* name, CalcValue& value, void* context, int isNew)
{
    // Without the dialog nothing could mirror the change: refuse it.
    if (!context)
        return -1;
    return static_cast<CVarListDlg*>(context)->OnDefine(name, value, isNew);
}

bool CVarListDlg::Create(QWidget* parent)
{
    if (m_bCreated)
        return true;
    setParent(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_bCreated = true;
    return true;
}

CVarListCtrl* CVarListDlg::GetList()
{
    if (!m_pList && m_bCreated)
        MakeControls();
    return m_pList;
}

void CVarListDlg::setVisible(bool visible)
{
    if (visible)
        GetList();
    QDialog::setVisible(visible);
}

bool CVarListDlg::MakeControls()
{
    const QSize client = BuildDialog(this, *FindDialogTemplate(IDD_VARLIST), QPoint(),
        [](const DialogItem& item, QWidget* owner) -> QWidget* {
            return item.id == IDC_VARLIST ? new CVarListCtrl(owner) : nullptr;
        });
    resize(client);
    m_pList = static_cast<CVarListCtrl*>(GetDlgItem(this, IDC_VARLIST));
    // The template's window text of the list is never shown: screen readers
    // name the dialog's one control as its caption names the dialog.
    m_pList->setAccessibleName(windowTitle());
    connect(m_pList, &CVarListCtrl::deletePressed, this, &CVarListDlg::OnKeydownList);
    connect(m_pList, &CVarListCtrl::listDoubleClicked, this, &CVarListDlg::OnDblclkList);
    return OnInitDialog();
}

bool CVarListDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    m_pList->InsertColumn(0, QString::fromUtf8("識別子"));
    m_pList->InsertColumn(1, QString::fromUtf8("値"));
    LayoutList();
    m_pList->setFocus();
    return true;
}

void CVarListDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    OnSize(0, e->size().width(), e->size().height());
}

void CVarListDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        OnOK();
    else if (e->key() == Qt::Key_Escape)
        OnCancel();
    else
        QDialog::keyPressEvent(e);
}

// Modeless: OK and Cancel only hide it; the rows stay.
void CVarListDlg::OnOK() { hide(); }
void CVarListDlg::OnCancel() { hide(); }

void CVarListDlg::OnSize(int, int, int) { LayoutList(); }

void CVarListDlg::LayoutList()
{
    if (!m_pList)
        return;
    const QRect L = m_pList->geometry();
    bool first;
    const QSize change = m_edges.Follow(rect(), L, &first);
    if (first) {
        m_pList->SetColumnWidth(0, L.width() / 2 - 4);
        m_pList->SetColumnWidth(1, L.width() / 2 - 4);
        return;
    }
    const int width = L.width() + change.width();
    const int height = L.height() + change.height();
    m_pList->resize(width, height);
    if (change.width() != 0) {
        m_pList->SetColumnWidth(0, width / 2 - 4);
        m_pList->SetColumnWidth(1, width / 2 - 4);
    }
}

int CVarListDlg::OnDefine(const char* name, CalcValue& value, int isNew)
{
    if (value.tag == CV_NONE) {
        if (!m_bInputAtDefine) {
            value = CalcValue::Integer(0);
        } else {
            CalcValue answer;
            if (!CInputDlg::AskValue(QString::fromUtf8(name), answer))
                return -1;
            value = answer;
        }
    }
    if (!GetList())
        return -2;
    const QString label = QString::fromUtf8(name);
    const int nItem = isNew ? m_pList->InsertItem(m_pList->GetItemCount(), label) : m_pList->FindItem(label);
    if (nItem < 0)
        return -3;
    char text[RESULT_TEXT_SIZE];
    FormatListValue(value, text, sizeof text);
    m_pList->SetItemText(nItem, 1, QString::fromUtf8(text));
    return 1;
}

void CVarListDlg::OnKeydownList()
{
    const int nItem = m_pList->GetFirstSelectedItem();
    if (nItem < 0)
        return;
    RemoveVariable(m_pList->GetItemText(nItem, 0).toUtf8().constData());
    m_pList->DeleteItem(nItem);
}

void CVarListDlg::OnDblclkList() { EditItem(m_pList->GetFirstSelectedItem()); }

int CVarListDlg::EditItem(int nItem)
{
    if (nItem < 0 || !GetList())
        return -1;
    const QString label = m_pList->GetItemText(nItem, 0);
    CalcValue answer;
    if (!CInputDlg::AskValue(label, answer))
        return -2;
    char text[RESULT_TEXT_SIZE];
    FormatListValue(answer, text, sizeof text);
    m_pList->SetItemText(nItem, 1, QString::fromUtf8(text));
    SetVariable(label.toUtf8().constData(), answer);
    return 1;
}

void CVarListDlg::ClearAll()
{
    // Without its controls the dialog has never listed a variable.
    if (!m_pList)
        return;
    // Every listed variable goes, then all rows at once: deleting the rows
    // one by one would update the selection at each of them.
    m_pList->SetRedraw(false);
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem)
        RemoveVariable(m_pList->GetItemText(nItem, 0).toUtf8().constData());
    m_pList->DeleteAllItems();
    m_pList->SetRedraw(true);
}
