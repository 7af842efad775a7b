// The MessagePack element of the project file and the device configuration.
#include "messagepack.h"

#include "zerlinxmlparser.h"
#include "zerlinxmlwriter.h"

// Writes one "Messages" child for each message the pack holds, however many there are, and stops
// with false at the first write that fails.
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
    // Emptying first means no message from an earlier load survives, so an element without "Name"
    // leaves the pack empty and returns false.
    Clear();
    TZerlinXMLChildren children(*Parser);
    WideString name, value;
    // Unknown children are skipped, and a repeated "Name" keeps the last one read.
    while (children.Next(name, value)) {
        if (name == u"Name")
            Name = value;
        else if (name == u"Messages")
            Messages.push_back(value);
    }
    return !Name.IsEmpty();
}
