/*
 * Builds its data only when another program first reads a format, through the stored factory, and
 * keeps it for later reads; formats() and hasFormat() answer from the list given at construction
 * without building anything.
 */
#include "platform/textview/deferredmimedata.h"

namespace quillet {

DeferredMimeData::DeferredMimeData(QStringList formats, std::function<QMimeData*()> make)
    : m_make(std::move(make))
    , m_formats(std::move(formats))
{ }

DeferredMimeData::~DeferredMimeData() = default;

const QMimeData& DeferredMimeData::made() const
{
    // Built once, on the first read of any format; every later format is read from the same
    // object.
    if (!m_made)
        m_made.reset(m_make());
    return *m_made;
}

QStringList DeferredMimeData::formats() const
{
    return m_formats;
}

bool DeferredMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant DeferredMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    if (mimeType == QLatin1String("text/plain"))
        return made().text();
    return made().data(mimeType);
}

} // namespace quillet
