// The records of the resistance extractor: the global state, the node
// lists, tile records, netlist nets, and the small constructors the
// network is built from.

#include <cstring>

#include "resis/resInt.h"
#include "textio/textio.h"

// Holds the extractor's global state and the basic operations on its records. Nodes sit on doubly
// linked lists headed by globals; resNewNode puts a node on the pending list, and the spare word
// tells which list it is on. Tile records hang from a tile's client word, where ExtUnvisited means
// none, while netlist nets are both hashed in ResSimNodeTable and chained in ResSimNodeList.
// References and breakpoints go in at the front, so those lists run newest first.
CellUse *ResUse = nullptr;
CellDef *ResDef = nullptr;
HashTable ResSimNodeTable;
ResSimNode *ResSimNodeList = nullptr;
ResSimTransistor *ResSimTransistorList = nullptr;
ResResistor *ResResistorList = nullptr;
ResNode *ResPendingNodeList = nullptr;
ResNode *ResDoneNodeList = nullptr;
ResTransistor *ResTransistorList = nullptr;
ResContactPoint *ResContactList = nullptr;
ResNode *ResOriginNode = nullptr;
ResNode *ResCurrentNode = nullptr;
ResNetParamsRec ResNetParams;
const char *ResNetName = "";
int ResUnitsDivisor = 1;
FILE *ResExtFile = nullptr;
FILE *ResLumpFile = nullptr;

bool resNetBotched = false;
int resCheckFindings = 0;

void resBotch(const char *label)
{
    // The flag stays set until ResRunAllNets or ResBoxNet clears it for the next net.
    if (resNetBotched)
        return;
    resNetBotched = true;
    ReportBotch(label);
}

// Which list a node is on, kept in its spare word, so that a node always
// leaves the list it is on.
#define RES_ON_PENDING 1
#define RES_ON_DONE 2

bool resOnPending(const ResNode *node)
{
    return node->spare == RES_ON_PENDING;
}

void resAddNodeToList(ResNode *node, ResNode **head)
{
    // The tag comes from the address of the head pointer, so the caller must pass the global
    // itself: a local copy of the pending head would give 0.
    node->spare = head == &ResPendingNodeList ? RES_ON_PENDING
                  : head == &ResDoneNodeList  ? RES_ON_DONE
                                              : 0;
    node->next = *head;
    node->prev = nullptr;
    if (*head != nullptr)
        (*head)->prev = node;
    *head = node;
}

void resRemoveNodeFromList(ResNode *node, ResNode **head)
{
    // A node without a predecessor must be the head of the list given; one with a predecessor is
    // unlinked through it without that test.
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (*head == node)
        *head = node->next;
    else
        TxError("Error: Attempt to remove node from wrong list\n");
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    node->spare = 0;
}

void resUnlinkNode(ResNode *node)
{
    // Inside a list the neighbours are enough; only a head has to be matched against the two
    // globals.
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (ResDoneNodeList == node)
        ResDoneNodeList = node->next;
    else if (ResPendingNodeList == node)
        ResPendingNodeList = node->next;
    else
        TxError("Error: Attempted to eliminate node from wrong list.\n");
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    node->spare = 0;
}

ResTileInfo *resGetTileInfo(Tile *tile)
{
    if (TiGetClient(tile) == ExtUnvisited) {
        // The zeroed record starts with empty lists and no status bits.
        ResTileInfo *info = (ResTileInfo *)callocZamix(sizeof(ResTileInfo));
        TiSetClient(tile, info);
    }
    return (ResTileInfo *)TiGetClient(tile);
}

// Frees the record with its list entries, but not the nodes and contacts they point to. Resetting
// the client word makes a second call harmless.
int resFreeTileInfo(Tile *tile, ClientData)
{
    if (TiGetClient(tile) != ExtUnvisited) {
        ResTileInfo *info = (ResTileInfo *)TiGetClient(tile);
        for (ResBreakpoint *b = info->breakpoints; b != nullptr;) {
            ResBreakpoint *n = b->next;
            freeZamix(b);
            b = n;
        }
        for (ResContactElement *c = info->contacts; c != nullptr;) {
            ResContactElement *n = c->next;
            freeZamix(c);
            c = n;
        }
        freeZamix(info);
        TiSetClient(tile, ExtUnvisited);
    }
    return 0;
}

ResSimNode *ResGetSimNode(HashEntry *he)
{
    ResSimNode *node = (ResSimNode *)he->h_value;
    if (node == nullptr) {
        node = (ResSimNode *)callocZamix(sizeof(ResSimNode));
        he->h_value = (ClientData)node;
        node->next = ResSimNodeList;
        ResSimNodeList = node;
        // Zero is a real coordinate, so an unset drive point needs its own mark.
        node->drivePoint.p_x = node->drivePoint.p_y = TI_INFINITY;
        node->tileType = -1;
        node->name = he->h_key.h_name;
    }
    // Aliases can chain: with A forwarding to B and B to C, looking up A gives C. The chain must
    // end at a net without the alias bit.
    while (node->status & RES_SIM_ALIAS)
        node = node->forward;
    return node;
}

ResSimNode *resSimNodeNamed(const char *name)
{
    return ResGetSimNode(HashFind(&ResSimNodeTable, name));
}

ResNode *resNewNode(int x, int y, int kind)
{
    ResNode *node = (ResNode *)callocZamix(sizeof(ResNode));
    // Not reached yet; twice this value still fits an int.
    node->pathResistance = RES_INFINITY;
    node->x = x;
    node->y = y;
    node->kind = kind;
    resAddNodeToList(node, &ResPendingNodeList);
    return node;
}

ResBreakpoint *resAddBreakpoint(ResTileInfo *info, ResNode *node, int x, int y)
{
    ResBreakpoint *b = (ResBreakpoint *)mallocZamix(sizeof(ResBreakpoint));
    b->node = node;
    b->x = x;
    b->y = y;
    b->contactRect = nullptr;
    b->next = info->breakpoints;
    info->breakpoints = b;
    return b;
}

void resAddResistorRef(ResNode *node, ResResistor *r)
{
    resElement *e = (resElement *)mallocZamix(sizeof(resElement));
    e->resistor = r;
    e->next = node->resistors;
    node->resistors = e;
}

void resAddTransistorRef(ResNode *node, ResTransistor *t)
{
    ResTranElement *e = (ResTranElement *)mallocZamix(sizeof(ResTranElement));
    e->transistor = t;
    e->next = node->transistors;
    node->transistors = e;
}

const char *resBaseName(const char *name, char *buf, size_t size)
{
    // A long name is cut to the buffer, whose size must be at least 1. Only one mark is removed:
    // "Vdd!!" becomes "Vdd!".
    snprintf(buf, size, "%s", name);
    size_t n = strlen(buf);
    if (n > 0 && (buf[n - 1] == '!' || buf[n - 1] == '#'))
        buf[n - 1] = '\0';
    return buf;
}
