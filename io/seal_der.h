#pragma once
// The seal picture inside an electronic seal (the DER-encoded SES structures that signed OFD
// files carry): versions 1 and 4 of the signature, or a bare seal. Internal to io/.
#include <QByteArray>
#include <optional>
#include <string>

namespace plenvor::ofd {

struct SealPicture {
    std::string type;   // as the seal names it, lower-cased: "png", "jpg", "ofd", ...
    QByteArray data;    // the picture file itself
    long width_mm = 0;  // the size the seal is meant to print at; 0 when not given
    long height_mm = 0;
};

// The picture of the seal in `der`: a signature value (SES_Signature, whose signed part holds
// the seal) or a seal file (SESeal). Never throws; nullopt when the structure does not parse
// or holds no picture. The signature itself is not checked.
std::optional<SealPicture> seal_picture(const QByteArray& der);

}  // namespace plenvor::ofd
