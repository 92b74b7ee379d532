#pragma once

// The approval form's own preferences, kept in section DOCUMENTOS of
// Textos.ini beside the document client's limits: one member per key, read
// when the form is created.

#include "TTextosIni.h"

#include <QLatin1StringView>

struct TFormPreferences : private TTextosIni::TSection
{
    explicit TFormPreferences(const TTextosIni &file) : TSection(file, TTextosIni::TSectionName::Documentos) {}

    // VISTAPREVIA: S (in either case) opens the document preview beside the
    // form when it first shows; any other value, or none, leaves it closed.
    bool PreviewOnShow =
        String(u"VISTAPREVIA", QString()).trimmed().compare(QLatin1StringView("S"), Qt::CaseInsensitive) == 0;
};
