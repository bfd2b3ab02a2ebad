#pragma once

#include <QMimeData>

#include <functional>
#include <memory>

namespace quillet {

// Data offered to other programs whose contents are made only when one of them asks: offering a
// selection of megabytes at every Shift+arrow costs nothing until something is pasted.
class DeferredMimeData : public QMimeData
{
    Q_OBJECT
public:
    // `formats` are those that `make` will offer.
    DeferredMimeData(QStringList formats, std::function<QMimeData*()> make);
    ~DeferredMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    const QMimeData& made() const;

    std::function<QMimeData*()> m_make;
    QStringList m_formats;
    mutable std::unique_ptr<QMimeData> m_made;
};

} // namespace quillet
