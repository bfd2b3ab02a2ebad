/*
 * Supplies the fixed texts and links shown on the two About windows, building each value fresh on
 * every call. webLink pairs a caption with a URL made from the same text, so a label's text and
 * the page it opens cannot drift apart. The two mail services are built directly because their
 * link targets are not their captions with a scheme added.
 */
#include "contactdetails.h"

namespace quillet {

namespace {

WebLink webLink(const QString& address)
{
    // The caption carries no scheme; the URL is the caption with the https scheme put in front.
    return { address, QUrl(QStringLiteral("https://") + address) };
}

} // namespace

WebLink ContactDetails::makerWebSite()
{
    return webLink(QStringLiteral("www.example.com"));
}

WebLink ContactDetails::makerFacebookPage()
{
    return webLink(QStringLiteral("social.example.org/orvquillet"));
}

WebLink ContactDetails::makerTwitterPage()
{
    return webLink(QStringLiteral("microblog.example.net/orvquillet"));
}

QString ContactDetails::developerName()
{
    return QStringLiteral("Pelmora");
}

QString ContactDetails::developerHomePlace()
{
    return QStringLiteral("Eastmere");
}

QString ContactDetails::developerStudies()
{
    return QStringLiteral("Software engineering graduate of the Example Institute of Technology");
}

QString ContactDetails::developerMobile()
{
    return QStringLiteral("+1 202 555 0147");
}

QString ContactDetails::firstMailLocalPart()
{
    // The local parts end with the at sign. The developer page right-aligns them in a box ending
    // at 4295 twips and starts the domain label at 4320, so the two read as one address.
    return QStringLiteral("pelmora@");
}

WebLink ContactDetails::firstMailService()
{
    // The caption here is the bare domain, while the URL points at a different host name, which is
    // why webLink is not used.
    return { QStringLiteral("example.net"), QUrl(QStringLiteral("https://www.example.net")) };
}

QString ContactDetails::secondMailLocalPart()
{
    return QStringLiteral("pelmora.quillet@");
}

WebLink ContactDetails::secondMailService()
{
    return { QStringLiteral("example.org"), QUrl(QStringLiteral("https://www.example.org")) };
}

WebLink ContactDetails::developerFacebookPage()
{
    return webLink(QStringLiteral("social.example.org/pelmora"));
}

WebLink ContactDetails::developerTwitterPage()
{
    return webLink(QStringLiteral("microblog.example.net/pelmora"));
}

// Shown wrapped in the About box's lblDisclaimer label, which is drawn in black over the light
// part of its background.
QString ContactDetails::disclaimer()
{
    // The notices the licence asks a program's interactive face to show: who holds the
    // copyright, the terms under which it may be copied, and that no warranty comes with it.
    return QStringLiteral("\u00A9 2026 The Orv Quillet developers. Free software under the GNU "
                          "GPL 3 or later. Provided as is, without warranty.");
}

} // namespace quillet
