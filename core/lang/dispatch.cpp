/*
 * Carries out the parsed command held in gwork by sending its verb code through one large switch
 * to the matching handler. Before the switch it notes a possible file write, and after it, under
 * congruent editing, it has the change repeated on the other members. Handlers return nothing that
 * is looked at here: success or failure is read from the shared message through msgok(). Some get
 * the current document and view, fetched once before the switch; those called without arguments
 * have to find their input in shared state.
 */
#include "core/lang/dispatch.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/cmds/handlers.h"
#include "core/fold/handlers.h"
#include "core/func/handlers.h"
#include "core/geom/handlers.h"
#include "core/graphics/handlers.h"
#include "core/lang/handlers.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/mfg/handlers.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/handlers.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "core/style/handlers.h"
#include "core/ws/handlers.h"
#include "korvid/context.h"
#include "korvid/handlers.h"

// Turns the operand of a pause into whole seconds, rounding halves up: 2.5 waits 3 and 0.4 waits
// 0. The longest wait is 2147483 seconds; 2147484 would make 2147484000 milliseconds, above the
// limit, and gives 0.
int pauseseconds(float value) {
  double s = std::trunc(static_cast<double>(value) + 0.5);
  // A negative wait, or one whose milliseconds do not fit a signed 32-bit
  // count, waits nothing rather than without end.
  if (!(s > 0.0) || s * 1000.0 > 2147483647.0) return 0;
  return static_cast<int>(s);
}

namespace {

// Verbs that only set or bind variables or enter a command file for
// reading, and no command at all (what a level's end leaves for the
// dispatcher): they write no file and start no program.
bool writesnothing(int code) {
  switch (code) {
    case kNoCommand:
    case VERB_SET: case VERB_SETCOORD: case VERB_SETI: case VERB_SETM: case VERB_DSET: case VERB_DSETCOORD:
    case VERB_ISET: case VERB_PARAMETER: case VERB_EXECUTE: case VERB_GOSUB: case VERB_READ:
      return true;
    // A verb not listed counts as one that may write. That costs a fresh check of the line starts,
    // while listing a verb that does write would leave stale positions in use.
    default:
      return false;
  }
}

}  // namespace

void dispatchcommand() {
  zwork_tag* w = gwork;
  // The code is kept in a local, so the test after the switch still refers to the verb dispatched
  // here, even if a handler changes the parsed command.
  const int code = w->parsedcmd.cmdcode;
  // Any other verb may write files or start programs that do: a command
  // file's remembered line starts are checked against the file again.
  if (!writesnothing(code)) notechannelwrite();
  // Both are the state before the command. A handler may change the current document, so code
  // after the switch must fetch it again instead of using these.
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  switch (code) {
    // Carried out by the interpreter; a compiled statement must not bring
    // them here.
    case VERB_DEFINE:
    case VERB_DOC:
    case VERB_ELSE:
    case VERB_ENDACTION:
    case VERB_ENDIF:
    case VERB_ENDSUBROUT:
    case VERB_ENDTRY:
    case VERB_IF:
    case VERB_LABEL:
    case VERB_LOGGEOM:
    case VERB_LOGPREF:
    case VERB_RECOVER:
    case VERB_RETURN:
    // All these labels share this one error, so a verb of the interpreter that arrives here is
    // reported and not silently dropped.
    case VERB_TRY:      setmsg("UICCOD");
      break;
    // Their assignments were made by the compiled code.
    case VERB_SET:
    case VERB_SETCOORD:
    case VERB_SETI:
    case VERB_SETM:
    case VERB_DSET:
    case VERB_DSETCOORD:
    case VERB_ISET:
      // Nothing is left to do but clear the message, so an assignment ends in the success state
      // whatever was pending before.
      clearmsg();
      break;
    case VERB_KMS:
      // No program was started: the message names none, not the file that
      // failed to open last.
      setmsgfilename("");
      setmsg("UICLNK");
      break;
    case VERB_MATRIX:
      setmsg("UICSYS");
      break;
    case VERB_PAUSE: {
      // The sleep blocks the calling thread for the whole time. The product is formed in 64 bits,
      // and a result of 0 from pauseseconds skips the sleep.
      int seconds = pauseseconds(cmdvalue(1));
      if (seconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(int64_t{seconds} * 1000));
      break;
    }
    case VERB_MPREACT:
      setmenupreaction();
      break;
    case VERB_MREPRINT:
      // Outside a menu the verb does nothing and sets no message.
      if (menudepth() > 0) cmdmreprint();
      break;
    case VERB_PDBEGIN:
      pdentersubmenu();
      break;
    case VERB_PDDIVIDER:
      pdmarkdivider();
      break;
    case VERB_ENDCONG:
      // The congruence is finished first, and cmdendcong runs only if that succeeded; after a
      // failure the message is left for the caller. The verb is also exempt from the update at the
      // end of this function.
      finishcongruence(doc, nullptr);
      if (msgok()) cmdendcong(doc);
      break;
    case VERB_JOINFILLS: {
      // The section is taken from the command's first operand into a zeroed environment. If that
      // fails, the join is not attempted and the message stays set.
      zenviron env{};
      getcmdsection(&env, 1);
      if (msgok()) cmdjoinfills(&env);
      break;
    }
    case VERB_OLDVAR:
      // Only into the step being built: a closed step belongs to the
      // command that made it.
      if (doc != nullptr && doc->undo.stepopen != 0 && w->parsedcmd.varnamecount > 0)
        saveundovar(doc, &w->parsedcmd.varnames[0]);
      break;
    case VERB_DELETE:
    case VERB_LIST:
      // The style key is looked at before the verb: with it, both verbs go to stylecmd, the same
      // handler as VERB_STYLE, and no item is deleted or listed by the calls below.
      if (haskey(KEY_STYLE)) {
        stylecmd(doc, view);
      } else if (code == VERB_DELETE) {
        cmddelete();
      } else {
        cmdlist();
      }
      break;
    case kImpliedDrawVerb:
      typeddraw();
      break;
    // Accepted and without effect.
    case VERB_ADJUSTTAN:
    // This group leaves the message as it was, unlike the assignments above, which clear it. The
    // verbs still count as possible writers before the switch and still reach the congruence
    // update after it. Moving one out of this list needs its own case, since the default branch
    // would drop it just as quietly.
    case VERB_ALIGN:
    case VERB_BLOCKPIN:
    case VERB_CMYKCOMP:
    case VERB_COLORSEQ:
    case VERB_COLORSWAP:
    case VERB_COUNTERC:
    case VERB_COUNTERH:
    case VERB_COUNTERP:
    case VERB_CREASEOUT:
    case VERB_DIGIT:
    case VERB_DOUBLELN:
    case VERB_ENDASSIST:
    case VERB_ENDINIT:
    case VERB_ENVELOPE:
    case VERB_FIXGAPS:
    case VERB_HORIZVERT:
    case VERB_INTSPLIT:
    case VERB_KEYPAD:
    case VERB_LAYOUT:
    case VERB_LAYOUTSAR:
    case VERB_MENU:
    case VERB_MERGEINTS:
    case VERB_MERGEPTS:
    case VERB_NICKGAP:
    case VERB_OUTCMDEXE:
    case VERB_OUTCMDFIL:
    case VERB_OUTCMDTXT:
    case VERB_OVERUNDER:
    case VERB_RESINSIDE:
    case VERB_RESIZE:
    case VERB_RGBCOMP:
    case VERB_RULELENGTH:
    case VERB_RULESTRIP:
    case VERB_RULETABLE:
    case VERB_SAMPLEACT:
    case VERB_SCANCLOSE:
    case VERB_SCANGET:
    case VERB_SCANOPEN:
    case VERB_SCANPAGE:
    case VERB_SCANSET:
    case VERB_SHARPEN:
    case VERB_SHORTLNS:
    case VERB_SPOTCOLOR:
    case VERB_STRIP:
    case VERB_VARPAD:
    case VERB_VECTARCS:
    case VERB_VERSION:
    case VERB_WSLIST:
    case VERB_XPENDINIT:      break;
    case VERB_ACTION:
      actioncmd();
      break;
    case VERB_ADDHOLE:
      cmdaddhole();
      break;
    case VERB_ADJUST:
      cmdadjust();
      break;
    case VERB_ADJUSTARC:
      cmdadjustarc();
      break;
    case VERB_ADJUSTBEZ:
      cmdadjustbez();
      break;
    // Horizontal and vertical alignment share one handler, and the argument alone tells them
    // apart: 1 here, 2 for VERB_ALIGNVER.
    case VERB_ALIGNHOR:
      cmdalignhor(1);
      break;
    case VERB_ALIGNVER:
      cmdalignhor(2);
      break;
    // Five measuring verbs end in one handler that is not told which was given; if it treats them
    // differently, it has to read the verb from the parsed command. VERB_ANGLEOFF and
    // VERB_ANGLEOFFC do not belong to this group and have handlers of their own.
    case VERB_ANGLE:
    case VERB_ANGLEOFFD:
    case VERB_DIAMETER:
    case VERB_DISTANCE:
    case VERB_RADIUS:
      cmdangle();
      break;
    case VERB_ANGLEOFF:
      cmdangleoff();
      break;
    case VERB_ANGLEOFFC:
      cmdangleoffc();
      break;
    case VERB_AREA:
      cmdarea();
      break;
    case VERB_ARROW:
      cmdarrow();
      break;
    case VERB_ASIZE:
      cmdasize(doc);
      break;
    case VERB_ASSIST:
      assistcmd();
      break;
    case VERB_BACKCOLOR:
      cmdbackcolor();
      break;
    case VERB_BDEFAULT:
      cmdbdefault();
      break;
    // Exempt from the update after the switch: the command that begins congruent editing is not
    // itself a change to carry over.
    case VERB_BEGINCONG:
      cmdbegincong();
      break;
    // The document is passed on as getcurdoc gave it, with no test for null at this point, as in
    // the other cases that hand it over.
    case VERB_BEGINUNDO:
      beginundostep(doc);
      break;
    case VERB_BETWEEN:
    case VERB_BLEND:
    case VERB_CHAMFER:
    case VERB_CORNER:
    case VERB_REBLEND:
      cmdbetween();
      break;
    case VERB_BEZIER:
      cmdbezier();
      break;
    case VERB_BLEED:
      cmdbleed();
      break;
    case VERB_BLEND3:
      cmdblend3();
      break;
    case VERB_BRIADD:
      cmdbriadd();
      break;
    // Bridge and nick edits share a handler, which is given the verb code to tell the four apart.
    // A verb added to this group must therefore be known to cmdbridel as well.
    case VERB_BRIDEL:
    case VERB_BRIMOVE:
    case VERB_NICKDEL:
    case VERB_NICKMOVE:
      cmdbridel(code);
      break;
    case VERB_BRIDGE:
    case VERB_SPLIT:
      cmdbridge();
      break;
    case VERB_BYE:
      byecmd();
      break;
    case VERB_CDEFAULT:
      cmdcdefault();
      break;
    case VERB_CHANGE:
      changecmd(doc, view);
      break;
    case VERB_CHANGETEXT:
      changetextcmd(doc, view);
      break;
    case VERB_CHECK:
      checkcmd();
      break;
    case VERB_CHECKBIT:
      cmdcheckbit();
      break;
    case VERB_CHFILL:
      cmdchfill();
      break;
    case VERB_CHOP:
      chopcmd();
      break;
    case VERB_CHSTROKE:
      cmdchstroke();
      break;
    // The handler gets the document and view from before the command; neither is used again once
    // the switch is left.
    case VERB_CLEAR:
      clearworkspace(doc, view);
      break;
    case VERB_CLIPIMAGE:
      cmdclipimage();
      break;
    case VERB_CLOSE:
      closecmd();
      break;
    case VERB_CMYK:
      cmdcmyk();
      break;
    case VERB_COLOR:
      cmdcolor();
      break;
    case VERB_COLORTABLE:
      colortablecmd();
      break;
    case VERB_COMPPLOT:
      cmdcompplot();
      break;
    case VERB_CONANGLE:
      cmdconangle();
      break;
    case VERB_CONDIVIDE:
      cmdcondivide();
      break;
    case VERB_CONGSEC:
      cmdcongsec(doc);
      break;
    case VERB_CONSTRUCT:
    case VERB_EXTEND:
      cmdconstruct();
      break;
    case VERB_CONTOUCH:
      cmdcontouch();
      break;
    case VERB_COPY:
    case VERB_DUPLICATE:
      cmdcopy();
      break;
    case VERB_COPYC:
      cmdcopyc();
      break;
    case VERB_COPYD:
      cmdcopyd();
      break;
    case VERB_COUNTERR:
      cmdcounterr();
      break;
    case VERB_CREATE:
      cmdcreate();
      break;
    case VERB_CUT:
      cutcmd();
      break;
    case VERB_DEFAULT:
      defaultcmd();
      break;
    // The definition is dispatched like a normal command, while VERB_ENDSUBROUT belongs to the
    // interpreter and gives UICCOD above.
    case VERB_DEFSUBROUT:
      defsubroutcmd();
      break;
    case VERB_DESCOLOR:
      cmddescolor();
      break;
    case VERB_DETAIL:
      cmddetail();
      break;
    case VERB_DICTIONARY:
      cmddictionary();
      break;
    case VERB_DIMENSION:
      dimensioncmd();
      break;
    case VERB_DIRECTORY:
      directorycmd();
      break;
    case VERB_DO:
      docmd();
      break;
    case VERB_DRAG:
      cmddrag();
      break;
    case VERB_DRAGPROMPT:
      dragpromptcmd();
      break;
    case VERB_DS:
      cmdds();
      break;
    case VERB_DSIZE:
      cmddsize(doc);
      break;
    case VERB_DUPDESIGN:
      cmddupdesign();
      break;
    case VERB_DUPITEM:
      cmddupitem();
      break;
    case VERB_DV:
      deletevarscmd();
      break;
    case VERB_ELLIPSE:
      ellipsecommand();
      break;
    case VERB_ENDMENU:
      cmdendmenu();
      break;
    case VERB_ENDPULL:
      endpullcmd();
      break;
    case VERB_ENDRADIO:
      endradiocmd();
      break;
    case VERB_ENDUNDO:
      endundostep(doc);
      break;
    // These enter a command file and are listed in writesnothing, so entering one does not by
    // itself force the remembered line starts to be checked again.
    case VERB_EXECUTE:
    case VERB_GOSUB:
    case VERB_READ:
      callproccmd();
      break;
    case VERB_EXIT:
      exitcmd();
      break;
    case VERB_EXPANDSP:
      cmdexpandsp();
      break;
    case VERB_EXTGEOM:
      cmdextgeom();
      break;
    case VERB_EXTLINE:
      cmdextline();
      break;
    case VERB_FASTKEY:
      fastkeycmd();
      break;
    case VERB_FILEWIN:
      cmdfilewin();
      break;
    case VERB_FILLPANEL:
      cmdfillpanel();
      break;
    case VERB_FITDESIGN:
      cmdfitdesign();
      break;
    case VERB_FITIMAGE:
      cmdfitimage();
      break;
    case VERB_FIXPLOT:
      cmdfixplot();
      break;
    case VERB_FLUSHUNDO:
      cmdflushundo(doc);
      break;
    case VERB_FOLLOW:
      cmdfollow();
      break;
    case VERB_FOLLOWARC:
      cmdfollowarc();
      break;
    case VERB_FORMAT:
      cmdformat();
      break;
    case VERB_GEOMTOOL:
      cmdgeomtool();
      break;
    case VERB_GET:
    case VERB_PROMPT:
      cmdget();
      break;
    case VERB_GETPROMPT:
      cmdgetprompt();
      break;
    case VERB_GFILL:
      cmdgfill();
      break;
    case VERB_GOLAYER:
      cmdgolayer();
      break;
    case VERB_GOTO:
      gotocmd();
      break;
    case VERB_GRAIN:
      cmdgrain();
      break;
    case VERB_GROUP:
      cmdgroup();
      break;
    case VERB_GSTROKE:
      cmdgstroke();
      break;
    case VERB_HELP:
      helpcmd();
      break;
    case VERB_HIDELAYER:
      cmdhidelayer();
      break;
    case VERB_HOLES:
      cmdholes();
      break;
    case VERB_HOOK:
      cmdhook();
      break;
    case VERB_IGEOMTOOL:
      cmdigeomtool();
      break;
    case VERB_INCLUDE:
      cmdinclude();
      break;
    case VERB_INPUT:
      inputcmd();
      break;
    case VERB_INTERSECT:
      cmdintersect();
      break;
    case VERB_ITEM:
    case VERB_LAST:
      cmditem();
      break;
    case VERB_JOURNAL:
      journalcmd();
      break;
    case VERB_KERF:
      kerfcmd();
      break;
    case VERB_KNIFE:
      cmdknife();
      break;
    case VERB_LCOPY:
      cmdlcopy();
      break;
    case VERB_LDEFAULT:
      linedefaultcmd();
      break;
    case VERB_LDELETE:
      cmdldelete();
      break;
    case VERB_LENGTH:
      cmdlength();
      break;
    case VERB_LINCLUDE:
      cmdlinclude();
      break;
    case VERB_LMOVE:
      cmdlmove();
      break;
    case VERB_LOG:
    case VERB_LOGP:
      cmdlog(doc);
      break;
    case VERB_LOOK:
      cmdlook();
      break;
    case VERB_LOOKSRULE:
      cmdlooksrule();
      break;
    case VERB_LOOPADD:
      cmdloopadd();
      break;
    case VERB_LOOPHATCH:
      cmdloophatch();
      break;
    case VERB_LOOPKERF:
      cmdloopkerf();
      break;
    case VERB_LOOPONEUP:
      cmdlooponeup();
      break;
    case VERB_LOOPSUB:
      cmdloopsub();
      break;
    case VERB_LOOPWIN:
      loopwincmd();
      break;
    case VERB_KMVAREXE:
      cmdkmvarexe();
      break;
    case VERB_KMVARITEM:
      cmdkmvaritem();
      break;
    case VERB_KMVARSET:
      cmdkmvarset();
      break;
    case VERB_LREPLACE:
      cmdlreplace();
      break;
    case VERB_LTLABEL:
      cmdltlabel();
      break;
    case VERB_LV:
      cmdlv();
      break;
    case VERB_MACRO:
      macrocmd();
      break;
    case VERB_MAP:
      mapcmd();
      break;
    case VERB_MASK:
      cmdmask();
      break;
    case VERB_MATCHSEC:
      cmdmatchsec();
      break;
    case VERB_MATE:
      matecmd();
      break;
    // The input elements of a menu go through one handler without an argument, so a new element
    // type can join here only if mpromptcmd recognises its verb.
    case VERB_MBUTTON:
    case VERB_MCHECKBOX:
    case VERB_MPROMPT:
    case VERB_MRADIO:
    case VERB_MSUBMENU:
      mpromptcmd();
      break;
    case VERB_MDATA:
      mdatacmd();
      break;
    case VERB_MDOWNARROW:
    case VERB_MUPARROW:
      muparrowcmd();
      break;
    case VERB_MERGEARC:
      cmdmergearc();
      break;
    case VERB_MERGEBEZ:
      cmdmergebez();
      break;
    case VERB_MERGELINE:
      cmdmergeline();
      break;
    case VERB_MERGESECT:
      cmdmergesect();
      break;
    case VERB_MEXIT:
      mexitcmd();
      break;
    case VERB_MFOLLOW:
      cmdmfollow();
      break;
    case VERB_MINIT:
      minitcmd();
      break;
    case VERB_MOVEEXT:
      cmdmoveext();
      break;
    case VERB_MOVELASSO:
      cmdmovelasso();
      break;
    case VERB_MOVELAYER:
      cmdmovelayer();
      break;
    case VERB_MOVEOVER:
      cmdmoveover();
      break;
    case VERB_MOVEPOINT:
      cmdmovepoint();
      break;
    case VERB_MPLOT:
      cmdmplot();
      break;
    case VERB_MPRINT:
    case VERB_MSTATUS:
    case VERB_MTITLE:
      mtitlecmd();
      break;
    case VERB_MPULLDOWN:
    case VERB_PULLDOWN:
      pulldowncmd();
      break;
    // This verb and VERB_MTRY have real handlers, whereas the plain VERB_RECOVER and VERB_TRY are
    // refused with UICCOD. The two pairs must not be merged.
    case VERB_MRECOVER:
      menurecovercmd();
      break;
    case VERB_MSEED:
      mseedcmd();
      break;
    case VERB_MSETINIT:
      msetinitcmd();
      break;
    case VERB_MSTEP:
      mstepcmd();
      break;
    case VERB_MTEXT:
      cmdmtext();
      break;
    case VERB_MTRY:
      menutrycmd();
      break;
    case VERB_MUPDATE:
      mupdatecmd();
      break;
    case VERB_MVARIABLE:
      mvariablecmd();
      break;
    case VERB_MWORD:
      mwordcmd();
      break;
    case VERB_NAMEADD:
      cmdnameadd();
      break;
    case VERB_NEW:
      cmdnew();
      break;
    // The second argument is fixed at 0 by this call and does not come from the command.
    case VERB_NEWITEMS:
      cmdnewitems(doc, 0);
      break;
    case VERB_NEWLTYPE:
      cmdnewltype();
      break;
    case VERB_NICK:
      cmdnick();
      break;
    case VERB_NICKADD:
      cmdnickadd();
      break;
    case VERB_NOW:
      cmdnow();
      break;
    case VERB_OFFLINES:
      cmdofflines();
      break;
    case VERB_OKNIFE:
      cmdoknife();
      break;
    case VERB_OLD:
      cmdold();
      break;
    case VERB_OLDITEMS:
      cmdolditems(doc);
      break;
    case VERB_OPEN:
      opencmd();
      break;
    case VERB_OPTION:
      optioncmd(doc, view);
      break;
    case VERB_ORIGIN:
      cmdorigin();
      break;
    case VERB_OUTLNTEXT:
      cmdoutlntext();
      break;
    case VERB_OVERLAYRD:
      cmdoverlayrd();
      break;
    case VERB_PANEL:
      cmdpanel();
      break;
    case VERB_PANELUPD:
      cmdpanelupd();
      break;
    case VERB_PARAGRAPH:
      cmdparagraph();
      break;
    case VERB_PARALLEL:
      cmdparallel();
      break;
    // Counted among the verbs that write nothing, yet it has a handler to run, unlike the VERB_SET
    // family, whose work is already done on arrival.
    case VERB_PARAMETER:
      cmdparameter();
      break;
    case VERB_PASTE:
      cmdpaste();
      break;
    case VERB_PASTED:
      cmdpasted();
      break;
    case VERB_PASTEINIT:
      cmdpasteinit(doc);
      break;
    case VERB_PDBUTTON:
    case VERB_PDCASCADE:
    case VERB_PDSUBMENU:
      pdbuttoncmd();
      break;
    case VERB_PDUPDATE:
      pdupdatecmd();
      break;
    case VERB_PICKUP:
      pickupcmd();
      break;
    case VERB_PLACEHOLD:
      cmdplacehold();
      break;
    case VERB_PLACEUPD:
      cmdplaceupd(doc, view);
      break;
    case VERB_PLOT:
      cmdplot(gwork);
      break;
    case VERB_POINTSEL:
      pointselcmd();
      break;
    case VERB_PREACTION:
      preactioncmd();
      break;
    case VERB_PRINT:
      printcmd();
      break;
    case VERB_PUNCH:
      cmdpunch();
      break;
    case VERB_PUT:
      putcmd();
      break;
    case VERB_READTABLE:
      cmdreadtable();
      break;
    case VERB_REBRIDGE:
      rebridgecmd(doc);
      break;
    // There is no separate command function: the type tables of the document are refreshed
    // directly.
    case VERB_RECOLOR:
      refreshtypetables(doc);
      break;
    case VERB_RECORD:
      recordcmd();
      break;
    case VERB_RECTANGLE:
      rectcommand();
      break;
    case VERB_REDO:
      cmdredo(doc);
      break;
    case VERB_REGROUP:
      cmdregroup();
      break;
    case VERB_REORDER:
      cmdreorder();
      break;
    case VERB_REPIMAGE:
      cmdrepimage();
      break;
    case VERB_REPLACE:
      cmdreplace();
      break;
    // Both verbs lead to the same redraw handler, which is not passed the code.
    case VERB_REPLOT:
    case VERB_REZOOM:
      cmdreplot();
      break;
    case VERB_RERUN:
      reruncmd(doc);
      break;
    case VERB_RESTORE:
      cmdrestore();
      break;
    case VERB_REVERSE:
      cmdreverse();
      break;
    case VERB_REVLINEIN:
      cmdrevlinein();
      break;
    case VERB_REVLNOUT:
      cmdrevlnout();
      break;
    case VERB_SAVE:
      cmdsave();
      break;
    case VERB_SCANCFF2:
      cmdscancff2();
      break;
    case VERB_SCANDDES:
      cmdscanddes();
      break;
    case VERB_SCROLL:
      cmdscroll();
      break;
    case VERB_SEARCH:
      searchcmd();
      break;
    case VERB_SECTION:
      cmdsection();
      break;
    case VERB_SELECTION:
      selectioncmd();
      break;
    case VERB_SENDBACK:
      cmdsendback();
      break;
    case VERB_SEQUENCE:
      cmdsequence();
      break;
    case VERB_SETPREACT:
      setpreactcmd();
      break;
    case VERB_SETUNDO:
      cmdsetundo(doc);
      break;
    case VERB_SHORTCRE:
      cmdshortcre();
      break;
    case VERB_SHOWLAYER:
      cmdshowlayer();
      break;
    case VERB_SIDE:
      cmdside();
      break;
    case VERB_SIZE:
      cmdsize();
      break;
    case VERB_SMOOTH:
      cmdsmooth();
      break;
    case VERB_SNAPPOINT:
      snappointcmd();
      break;
    case VERB_SPLINEARC:
      cmdsplinearc();
      break;
    case VERB_STRAIGHT:
      cmdstraight();
      break;
    case VERB_STRAPADD:
      cmdstrapadd();
      break;
    case VERB_STROKE:
      cmdstroke();
      break;
    // This is the direct way to stylecmd; VERB_DELETE and VERB_LIST with the style key arrive at
    // the same function, so a change to it affects all three verbs.
    case VERB_STYLE:
      stylecmd(doc, view);
      break;
    case VERB_TACK:
      cmdtack(doc);
      break;
    case VERB_TACKADD:
      cmdtackadd();
      break;
    case VERB_TACKDEL:
      cmdtackdel();
      break;
    case VERB_TEXT:
      cmdtext();
      break;
    case VERB_TICK:
      cmdtick();
      break;
    case VERB_TIFFREAD:
      cmdtiffread();
      break;
    case VERB_TRACE:
      tracecmd();
      break;
    case VERB_TRANSFORM:
      cmdtransform();
      break;
    case VERB_TRANSPT:
      cmdtranspt();
      break;
    case VERB_TRIM:
      cmdtrim();
      break;
    case VERB_TRIMCON:
      cmdtrimcon();
      break;
    case VERB_TRIMP:
      cmdtrimp();
      break;
    case VERB_TSIZE:
      cmdtsize(doc);
      break;
    case VERB_TUNE:
      cmdtune();
      break;
    // The count of 1 is set here and not read from the command. Under congruent editing a
    // successful undo is followed by updaterepeats like any other change, and so is a redo.
    case VERB_UNDO:
      cmdundo(doc, 1);
      break;
    case VERB_UNGROUP:
      cmdungroup();
      break;
    // Two verbs share this handler, while plain VERB_UNGROUP has its own.
    case VERB_UNGROUPALL:
    case VERB_UNGROUPM:
      cmdungroupall();
      break;
    case VERB_UNITS:
      unitscmd();
      break;
    case VERB_UNSAVE:
      cmdunsave();
      break;
    case VERB_VARNISH:
      cmdvarnish();
      break;
    case VERB_VDIST:
      cmdvdist();
      break;
    case VERB_VECTORISE:
      cmdvectorise();
      break;
    case VERB_WINDOW:
      cmdwindow();
      break;
    case VERB_WINTITLE:
      cmdwintitle();
      break;
    case VERB_WORK:
      cmdwork();
      break;
    case VERB_ZOOM:
      cmdzoom();
      break;

    // Goes straight to the delete handler. The style key is not looked at here, so the redirection
    // made for VERB_DELETE does not apply.
    case VERB_DL:
      cmddelete();
      break;
    default:
      break;  // 376: no command
  }
  // Under congruent editing every change of the working member is carried
  // over to the other members once the command is done.
  zdoc_tag* after = getcurdoc();
  // A command can leave no current document, hence the null test. The update runs only when
  // members are registered and no message is set, so a failed command is not copied to them.
  // Beginning and ending congruent editing are left out, because they set up or close the
  // arrangement and do not edit the working member.
  if (after != nullptr && after->congruencecount > 0 && code != VERB_BEGINCONG && code != VERB_ENDCONG && msgok())
    updaterepeats(after);
}
