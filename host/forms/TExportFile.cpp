#include "TExportFile.h"

#include "Exception.h"

namespace {

// Large enough that a packet of rows costs a few writes.
constexpr qsizetype kBufferSize = 256 * 1024;

} // namespace

TExportFile::TExportFile(const QString &path) : m_file(path)
{
    m_buffer.reserve(kBufferSize);
    open(QIODevice::WriteOnly);
}

TExportFile::~TExportFile() = default;

qint64 TExportFile::readData(char *, qint64)
{
    return -1;
}

qint64 TExportFile::writeData(const char *data, qint64 size)
{
    if (!m_failure.isEmpty())
        return -1;
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferSize)
        writeBuffer();
    return m_failure.isEmpty() ? size : -1;
}

void TExportFile::writeBuffer()
{
    try {
        m_file.Write(m_buffer);
    } catch (const EInOutError &e) {
        m_failure = e.Message();
    }
    m_buffer.clear();
}

void TExportFile::Check() const
{
    if (!m_failure.isEmpty())
        throw EInOutError(m_failure);
}

void TExportFile::Commit()
{
    writeBuffer();
    Check();
    m_file.Commit();
    m_file.Close();
}
