#pragma once

// The framework's notes: a button that opens a window of free notes that
// the user keeps about one form, titled with the form's title. The notes are
// kept per form name in a text file of the user's own (folder: the setting
// ZELVANO_NOTAS_DIR, else "notas" in the user's application data folder),
// written whenever the window closes.

#include "VelborFormsExport.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

class VELBORFORMS_EXPORT TVNotas : public QToolButton
{
    Q_OBJECT
public:
    explicit TVNotas(QWidget *parent = nullptr);
    ~TVNotas() override;

    const QString &TituloForma() const { return m_formTitle; }
    void SetTituloForma(const QString &title) { m_formTitle = title; }
    const QString &Forma() const { return m_formName; }
    void SetForma(const QString &formName) { m_formName = formName; }

    QString NotesPath() const;
    // Opens (or raises) the notes window with the stored notes.
    void ShowNotes();
    // The open notes window; null when it was never opened.
    QDialog *NotesWindow() const { return m_window; }
    QPlainTextEdit *NotesText() const { return m_text; }
    // Writes the notes shown; EInOutError when the file cannot be written.
    void SaveNotes();

private:
    QString m_formTitle;
    QString m_formName;
    QPointer<QDialog> m_window;
    QPointer<QPlainTextEdit> m_text;
};
