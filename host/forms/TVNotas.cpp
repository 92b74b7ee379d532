#include "TVNotas.h"

#include "Exception.h"
#include "TApplication.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

TVNotas::TVNotas(QWidget *parent) : QToolButton(parent)
{
    setText(QStringLiteral("&Notas"));
    setToolTip(QStringLiteral("Notas de la forma"));
    connect(this, &QToolButton::clicked, this, [this] { ShowNotes(); });
}

TVNotas::~TVNotas()
{
    // Notes never opened need no saving. The write runs through Guarded, since an exception
    // leaving a destructor would end the program.
    if (m_window)
        TApplication::Guarded([this] { SaveNotes(); });
}

QString TVNotas::NotesPath() const
{
    QString folder = qEnvironmentVariable("ZELVANO_NOTAS_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/notas");
    QString name = m_formName.isEmpty() ? QStringLiteral("forma") : m_formName;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return folder + QLatin1Char('/') + name + QStringLiteral(".txt");
}

void TVNotas::ShowNotes()
{
    if (!m_window) {
        auto *window = new QDialog(this);
        window->setObjectName(QStringLiteral("NotasVelborVentana"));
        window->resize(420, 300);
        auto *layout = new QVBoxLayout(window);
        auto *text = new QPlainTextEdit(window);
        text->setObjectName(QStringLiteral("NotasVelborTexto"));
        layout->addWidget(text);
        QFile file(NotesPath());
        if (file.open(QIODevice::ReadOnly))
            text->setPlainText(QString::fromUtf8(file.readAll()));
        connect(window, &QDialog::finished, this, [this] { TApplication::Guarded([this] { SaveNotes(); }); });
        m_window = window;
        m_text = text;
    }
    m_window->setWindowTitle(QStringLiteral("Notas - ") + m_formTitle);
    m_window->show();
    m_window->raise();
}

void TVNotas::SaveNotes()
{
    if (!m_text)
        return;
    const QString path = NotesPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the old file only on commit, so a failed write keeps the previous notes.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_text->toPlainText().toUtf8()) < 0 || !file.commit())
        throw EInOutError(QStringLiteral("No se pudieron guardar las notas en %1: %2").arg(path, file.errorString()));
}
