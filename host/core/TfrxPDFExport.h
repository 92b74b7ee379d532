#pragma once

// The report pack's PDF export component as it sits on a data module: its
// settings only. Reports are exported by the host; modules that carry the
// component do not call it.

#include "VelborCoreExport.h"

#include <QObject>
#include <QString>

class VELBORCORE_EXPORT TfrxPDFExport : public QObject
{
    Q_OBJECT
public:
    explicit TfrxPDFExport(QObject *parent = nullptr) : QObject(parent) {}

    bool UseFileCache = true;
    bool ShowProgress = true;
    bool OverwritePrompt = false;
    bool HTMLTags = true;
    int Quality = 95;
    QString Author = QStringLiteral("FastReport");
    QString Subject = QStringLiteral("FastReport PDF export");
    bool PrintPermission = true;
    bool ModifyPermission = true;
    bool CopyPermission = true;
    bool AnnotatePermission = true;
    bool Compressed = false;
    bool EmbeddedFonts = false;
    bool Background = false;
    bool PrintOptimized = false;
    bool Outline = false;
    bool OpenAfterExport = false;
};
