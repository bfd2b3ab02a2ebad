#pragma once

#include <QListWidget>

namespace quillet {

// A single-selection list box whose selection made by code raises its click just as the user's
// does, nested inside the call that made it. Clearing the selection by code raises nothing.
class ListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    int listCount() const { return count(); }
    // The selected item's index, -1 when nothing is selected.
    int listIndex() const;
    // The selected item's text, empty when nothing is selected.
    QString text() const;
    bool isItemSelected(int index) const;

    // Selects the item and raises click.
    void setListIndex(int index);
    // True selects the item and raises click; false on the selected item leaves no selection.
    void setItemSelected(int index, bool selected);

signals:
    void click();

private:
    bool m_settingByCode = false;
};

} // namespace quillet
