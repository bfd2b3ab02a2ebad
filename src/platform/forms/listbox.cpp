/*
 * A single-selection list that raises click for the user's selections and for those set by code;
 * m_settingByCode makes the selection-change handler ignore changes made by code, so each of those
 * raises click once, from setListIndex.
 */
#include "platform/forms/listbox.h"

#include <QScopedValueRollback>

namespace quillet {

ListBox::ListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The user's own choice; a choice made by code raises its click itself, exactly once.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        // Nothing is raised when the selection becomes empty.
        if (!m_settingByCode && listIndex() >= 0)
            emit click();
    });
}

int ListBox::listIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

QString ListBox::text() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

bool ListBox::isItemSelected(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry && entry->isSelected();
}

void ListBox::setListIndex(int index)
{
    // An index out of range changes nothing and raises no click.
    if (index < 0 || index >= count())
        return;
    {
        // The flag is restored before click is raised, so a handler's own selection changes are
        // treated normally.
        const QScopedValueRollback guard(m_settingByCode, true);
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(index));
    }
    // Raised even when the item was already selected and the selection did not change.
    emit click();
}

void ListBox::setItemSelected(int index, bool selected)
{
    if (selected) {
        // Goes through setListIndex so click is raised exactly once.
        setListIndex(index);
    } else if (isItemSelected(index)) {
        const QScopedValueRollback guard(m_settingByCode, true);
        clearSelection();
    }
}

} // namespace quillet
