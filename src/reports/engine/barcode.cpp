/*
 * Turns a symbology name and data into a BarcodeSymbol through the zint library. The name is
 * resolved first (Auto picks EAN-13 or Code 128), then zint encodes the UTF-8 data and lays it out
 * as vector rectangles. The kept rectangles are copied out as bars, together with the symbol's
 * size and its readable text. On failure ok stays false and error holds zint's message or "empty".
 */
#include "barcode.h"

#include <zint.h>

#include <memory>

namespace tamsa::reports {

BarcodeSymbol encodeBarcode(const QString &symbology, const QString &data)
{
    BarcodeSymbol out;
    QString kind = symbology;
    // Exactly 12 or 13 ASCII digits give EAN13 ("123456789012"); anything else, including "12a",
    // gives Code128.
    if (kind == u"Auto") {
        const bool digits
            = !data.isEmpty() && std::all_of(data.begin(), data.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        kind = digits && (data.size() == 12 || data.size() == 13) ? u"EAN13"_qs : u"Code128"_qs;
    }
    // The resolved kind is stored before the empty check, so even a failed result reports it.
    out.symbology = kind;
    if (data.isEmpty()) {
        out.error = u"empty"_qs;
        return out;
    }
    // The deleter frees the zint symbol on every return below.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return out;
    // Any name other than EAN13, Code39 and QRCode encodes as Code 128.
    if (kind == u"EAN13")
        symbol->symbology = BARCODE_EANX;
    else if (kind == u"Code39")
        symbol->symbology = BARCODE_CODE39;
    else if (kind == u"QRCode")
        symbol->symbology = BARCODE_QRCODE;
    else
        symbol->symbology = BARCODE_CODE128;
    out.twoDimensional = kind == u"QRCode";
    symbol->input_mode = UNICODE_MODE;
    // zint draws no text; the readable text is read from symbol->text after encoding.
    symbol->show_hrt = 0;
    symbol->scale = 1;
    // Quiet zones keep readers happy whatever surrounds the object.
    if (!out.twoDimensional)
        symbol->whitespace_width = 10;
    const QByteArray utf8 = data.toUtf8();
    const int rc
        = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()));
    // Only codes at or above ZINT_ERROR fail; lower codes are warnings, and the symbol is kept.
    if (rc >= ZINT_ERROR) {
        out.error = QString::fromLatin1(symbol->errtxt);
        return out;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        out.error = QString::fromLatin1(symbol->errtxt);
        return out;
    }
    out.width = symbol->vector->width;
    out.height = symbol->vector->height;
    // Walks zint's linked list of rectangles and keeps those of colour -1 or 7 as bars, in symbol
    // units.
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    // zint reports the text it encodes (with an EAN check digit) even when it does not draw it.
    out.text = QString::fromUtf8(reinterpret_cast<const char *>(symbol->text));
    // QR codes, and results where zint gives no text, fall back to the input data.
    if (out.text.isEmpty() || out.twoDimensional)
        out.text = data;
    out.ok = true;
    return out;
}

} // namespace tamsa::reports
