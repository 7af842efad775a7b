// The MessagePack element of the project file and the device configuration.
#include "messagepack.h"

#include "zerlinxmlparser.h"
#include "zerlinxmlwriter.h"

bool TCalyraProjectMessagePack::SaveToXML(TZerlinXMLWriter *Writer)
{
    if (!Writer || !Writer->OpenElement(u"MessagePack") || !Writer->WriteElement(u"Name", Name))
        return false;
    for (const WideString &m : Messages)
        if (!Writer->WriteElement(u"Messages", m))
            return false;
    return Writer->CloseElement();
}

bool TCalyraProjectMessagePack::ExportToXML(TZerlinXMLWriter *Writer)
{
    return SaveToXML(Writer);
}

bool TCalyraProjectMessagePack::LoadFromXML(TZerlinXMLParser *Parser)
{
    Clear();
    WideString name, path, value;
    while (Parser->Next(name, path, value) == xpeSuccess && path == u"/CALYRA_PROJECT/MessagePack") {
        if (name == u"Name")
            Name = value;
        else if (name == u"Messages")
            Messages.push_back(value);
    }
    return !Name.IsEmpty();
}
