#pragma once

#include "CalcValue.h"
#include "EdgeFollower.h"

#include <QDialog>
#include <QIcon>
#include <QByteArray>
#include <QHash>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

class CVarListItem;

// The two-column report list: rows kept in descending byte order of their
// labels (column 0), values as text in column 1. Delete and a double click
// anywhere in it are told by signals.
class CVarListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CVarListCtrl(QWidget* parent = nullptr);
    ~CVarListCtrl() override;

    int InsertColumn(int nCol, const QString& heading);
    void SetColumnWidth(int nCol, int cx);
    int GetItemCount() const { return topLevelItemCount() + static_cast<int>(m_queued.size()); }
    int InsertItem(int nItem, const QString& label);   // the index the sort gave it
    bool SetItemText(int nItem, int nSubItem, const QString& text);
    QString GetItemText(int nItem, int nSubItem) const;
    int FindItem(const QString& label) const;          // exact, letter case counts
    int GetFirstSelectedItem();                        // in the list's order; -1 for none
    bool DeleteItem(int nItem);
    void DeleteAllItems();
    void SetRedraw(bool bRedraw) { setUpdatesEnabled(bRedraw); }

signals:
    void deletePressed();
    void listDoubleClicked();   // wherever it is, on a row or not

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int LowerBound(const QByteArray& key, bool bAfterEqual) const;
    CVarListItem* Row(int nItem) const;   // listed or queued
    void MergeQueued();

    std::vector<CVarListItem*> m_queued;  // new rows of a long list, not yet listed
    QHash<QByteArray, int> m_queuedIndex; // label to its place in m_queued
    QTimer m_mergeTimer;
};

// Modeless mirror of the variable table: every definition and assignment
// passes through OnDefine, every edit and deletion through this dialog.
class CVarListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVarListDlg(QWidget* parent = nullptr);

    // The window, owned by parent; hidden until shown. Its controls are
    // made on first use (shown, a variable defined, the list asked for): a
    // list view measures its header in the bold face of the Japanese font,
    // which the start has no other use for (2 MB).
    bool Create(QWidget* parent);
    bool IsCreated() const { return m_bCreated; }

    int OnDefine(const char* name, CalcValue& value, int isNew);
    void ClearAll();
    int EditItem(int nItem);

    CVarListCtrl* GetList();   // nullptr before Create

    void setVisible(bool visible) override;

    // Whether a variable defined by being read asks for its first value;
    // set before every evaluation.
    void SetInputAtDefine(int bInputAtDefine) { m_bInputAtDefine = bInputAtDefine; }

protected:
    bool OnInitDialog();
    void OnSize(int nType, int cx, int cy);
    void OnKeydownList();   // the Delete key
    void OnDblclkList();
    void OnOK();
    void OnCancel();
    void LayoutList();

    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override { OnCancel(); }

private:
    static int DefineHook(const char* name, CalcValue& value, void* context, int isNew);
    bool MakeControls();

    int m_bInputAtDefine;   // ask for the first value of a variable defined by being read
    bool m_bCreated;
    CVarListCtrl* m_pList;   // the list control 1008, once made
    QIcon m_hIcon;
    CEdgeFollower m_edges;   // the list follows the right and bottom edges
};
