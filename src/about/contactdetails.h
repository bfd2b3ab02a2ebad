#pragma once

#include <QString>
#include <QUrl>

namespace quillet {

// A web address as a link label shows it (no scheme) and as the browser is asked to open it.
struct WebLink
{
    QString caption;
    QUrl url;
};

// The maker's and the developer's contact details shown on the About box and the developer page.
// Every address and number here is a placeholder on a reserved example domain or number range.
struct ContactDetails
{
    static WebLink makerWebSite();
    static WebLink makerFacebookPage();
    static WebLink makerTwitterPage();

    static QString developerName();
    static QString developerHomePlace();
    static QString developerStudies();
    static QString developerMobile();
    // Local parts with their at sign; the domains are the links of the two web mail services.
    static QString firstMailLocalPart();
    static WebLink firstMailService();
    static QString secondMailLocalPart();
    static WebLink secondMailService();
    static WebLink developerFacebookPage();
    static WebLink developerTwitterPage();

    static QString disclaimer();
};

} // namespace quillet
