/*
 * pirt.h - the C interface of the runtime.
 *
 * A compiled program links with libpirt.a and provides progrm().  The
 * runtime's main() prepares the process, calls progrm() once per run and
 * exits with the program's result.  Compiled code calls the intrinsics
 * below directly by name and reaches a few fields of the state record dseg.
 *
 * Types crossing the interface:
 *   integers, truth values (0 false, -1 true), characters, device numbers,
 *   colours, counts and handles ........ int32_t
 *   addresses ........................... pointers; strings are const uint8_t *
 *   compiled string ..................... bytes whose last one has bit 7 set
 *   zero-terminated string .............. bytes ended by 0
 *   reals ............................... double
 *
 * The runtime is 32-bit by nature: every address fits a 32-bit word.
 *
 * docs/reference.md describes every entry point: its arguments, result,
 * errors and fallback, and the tables behind the numbers (video modes,
 * pixel formats, scan codes, the file call order, ...). The tag at the end
 * of each entry's comment, [files] say, names its section (#files).
 */
#ifndef PIRT_H
#define PIRT_H

#include <stdint.h>

/* The runtime's version: the one number of the library, its kit and its
 * package (the build reads it from here). */
#define PIRT_VERSION_MAJOR 1
#define PIRT_VERSION_MINOR 6
#define PIRT_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the program ------------------------------------------------------ */

/* Provided by the compiled program: stores its result in the result cell
 * (the first word of the level-0 frame, *(int32_t *)heaplo) and returns it.
 * [run] */
int32_t progrm(void);

/* ---- the state record ----------------------------------------------- */

#define PIRT_HEAPSIZE 67108864 /* the frame and heap area: 64 MiB */

/* The frame and heap area.  Its first word is the result cell. */
extern uint8_t heaplo[PIRT_HEAPSIZE];

/* Every field is listed with its initial value at process start.
 *
 * The interface: compiled code reads and writes the fields of "frames and
 * heap" directly, and reads the geometry block and the date record at the
 * addresses intrinsics 97 and 95 return; their order is fixed and checked.
 * Every other field is the runtime's own working state and its buffers,
 * kept in the one record with the rest: programs must not rely on them. */
struct pirt_dseg {
    /* run control (private) */
    int32_t argc;           /* 0: command-line words, program name included */
    char **argv;            /* 0: the words */
    void *stkptr;           /* 0: machine-stack position of the current run's mark */
    int32_t rerunf;         /* 0: -1 in a run begun by intrinsic 6 */

    /* errors (private: read them with intrinsic 22, set traps with 17) */
    int32_t errnum;         /* 0: last error raised, 0 for none (main sets 0) */
    int32_t traps;          /* 0: bit N-1 set: error N ends the run (main sets -1) */

    /* frames and heap (interface): compiled code reads and writes these directly */
    uint8_t *heapptr;       /* 0: next free byte of the frame and heap area */
    uint8_t *heaphi;        /* 0: first byte after the area */
    uint8_t *base0, *base1, *base2, *base3, /* 0: frame base of the active */
            *base4, *base5, *base6, *base7; /*    procedure of each level  */
    uint8_t *baseary;       /* 0: base of array variables for mkarray */
    uint8_t *baseadr;       /* 0: mkarray's working field */
    int32_t levmax;         /* 0: mkarray's working field */

    /* character devices (private, as is everything down to hexdigits) */
    int32_t nowdev;         /* 0: current device; bits 8-15 a font selector */
    int32_t lastch;         /* 0: last character returned by an input routine */
    int32_t backfl;         /* 0: non-zero: the next input returns lastch */

    /* console (devices 0 and 1) */
    uint8_t kbbuf[128];     /* 0: the edited line */
    uint8_t *kbbufptr;      /* &kbbuf */
    int32_t kbbufsiz;       /* 0: bytes of the line, terminator included */
    int32_t kbinx;          /* 0: next byte of the line to hand out */
    int32_t scancode;       /* 0: pending scan code of an extended key */
    int32_t cinflag;        /* 0: non-zero: Ctrl-C is an ordinary key */
    int32_t ctcflag;        /* 0: -1 after a captured Ctrl-C */
    int32_t kdfd;           /* 0: the key-state event device (main sets it) */
    uint8_t keys[16];       /* 0: its key bitmap as last fetched, by Linux key code */

    /* file device 3 */
    int32_t infd;           /* 0: handle of the input side */
    int32_t outfd;          /* 0: handle of the output side */
    int32_t inbufflg;       /* 0: 'I' buffered, else unbuffered */
    int32_t outbufflg;      /* 0: 'O' buffered, else unbuffered */
    int32_t inbufsiz;       /* 0: valid bytes in inbuf */
    int32_t ininx;          /* 0: next byte of inbuf */
    int32_t outbufsiz;      /* 0: capacity of outbuf once opened buffered */
    int32_t outinx;         /* 0: bytes waiting in outbuf */
    int32_t eofflag;        /* 0: 26 once end of file was reported */
    uint8_t *inbufptr;      /* &inbuf */
    uint8_t *outbufptr;     /* &outbuf */
    uint8_t inbuf[1024];
    uint8_t outbuf[1024];

    /* printer devices 2 and 5 */
    int32_t printfd;        /* 0: the printer (main sets it) */
    int32_t prinx;          /* 0: bytes waiting in prbuf */
    uint8_t *prbufptr;      /* &prbuf */
    uint8_t prbuf[256];

    /* string ring, device 8 */
    uint8_t pbuf[256];
    uint8_t *psbuf;         /* &pbuf */
    int32_t pswrite;        /* 0: where the next character goes */
    int32_t psstart;        /* 0: oldest character kept */
    int32_t psread;         /* 0: next character to read */

    /* number text */
    int32_t hexdigits;      /* 8: minimum digits of hexadecimal output */

    /* The geometry block (interface): compiled programs read these words,
     * in this order, at the address intrinsic 97 returns. */
    int32_t scrwidth;       /* 1280: width in pixels */
    int32_t scrheight;      /* 720: visible height in pixels */
    int32_t scrdepth;       /* 16: 0 (8 bits, exclusive-or colours), 8, 16, 24, 32 */
    uint8_t *framebuf;      /* 0: pixel (0, 0) of page 0 */
    int32_t penx;           /* 0: the graphics pen, shared by the console and drawing */
    int32_t peny;           /* 0 */
    int32_t scrwidth0;      /* 1280: the start-up geometry */
    int32_t scrheight0;     /* 720 */
    int32_t scrdepth0;      /* 16 */
    int32_t scrheight2;     /* 720: rows drawing may address (two pages after a mode set) */
    int32_t bytesPerLine;   /* 2560: the driver's line length */
    int32_t form1;          /* 5: real output: >0 fixed with this least width,
                               0 scientific, <0 engineering */
    int32_t form2;          /* 5: decimals; 0 or less writes no point */
    int32_t attrib;         /* 7: text colours of the graphics screen */
    int32_t windx0;         /* 0: the text window, in character cells */
    int32_t windy0;         /* 0 */
    int32_t windx1;         /* 159 */
    int32_t windy1;         /* 44 */
    int32_t windmode;       /* 0 */

    /* the framebuffer (private, as is everything down to fontheight) */
    int32_t fbfd;           /* 0: descriptor for panning, vertical blank, blanking */
    int32_t palfbfd;        /* -1: descriptor for palette writes (set by a mode set) */
    uint32_t framelen;      /* 0: bytes mapped at framebuf; drawing stays inside them */
    struct {                /* one palette register, laid out as Linux's fb_cmap */
        uint32_t start, len;
        uint16_t *red, *green, *blue, *transp;
    } regstruc;             /* 0, 1, &redval, &grnval, &bluval, 0 */
    uint16_t redval, grnval, bluval; /* 0 */
    /* the pan record: the first eight words of Linux's fb_var_screeninfo */
    uint32_t xres, yres, xvres, yvres, xoff, yoff, pixbits, grays;
                            /* 1280, 720, 1280, 720, 0, 0, 16, 0 */
    uint8_t *image;         /* 0: source of the last image copy */
    int32_t imagehi;        /* 0: its rows */
    int32_t fontheight6;    /* 16: rows of the font in the 16-row slot */

    /* arithmetic */
    int32_t remain;         /* 0: remainder of the last sdiv */
    int32_t seed;           /* 33049: the random generator's state */

    /* graphics text, device 6 (private) */
    int32_t fontheight;     /* 16: rows of a character cell: the font last drawn */
    const uint8_t *pfont16; /* the built-in 16-row font: the 16-row slot (intrinsic 92) */
    const uint8_t *pfont8;  /* the built-in 8-row font */
    const uint8_t *pfont14; /* the built-in 14-row font */
    int32_t penx0, peny0;   /* 0, 0: the top left pixel of the cell being drawn */

    /* the mouse and its pointer (private but for the two runs of words the
     * intrinsics 86 and 87 return, which are interface) */
    int32_t micefd;         /* 0: /dev/input/mice; negative when the last open failed */
    uint8_t *micemem;       /* &miceb0: where a packet is read to */
    uint8_t miceb0;         /* 0: buttons in bits 0-2, x sign 0x10, y sign 0x20 */
    uint8_t micedx0;        /* 0: low 8 bits of the x movement */
    uint8_t micedy0;        /* 0: low 8 bits of the y movement, upward */
    int32_t micedx, micedy; /* 0, 0: the last packet's movement, y downward */
    int32_t mickx, micky;   /* 0, 0: the sums of every packet since the open */
    int32_t mickx0, micky0; /* 0, 0: the sums at the last intrinsic 87 */
    int32_t micex, micey, micebut; /* 640, 360, 0 (interface): the position,
                                      clamped to the screen, and the buttons */
    int32_t mickdx, mickdy; /* 0, 0 (interface): the movement since the last 87 */
    int32_t mousex, mousey; /* 0, 0: where the pointer is drawn (its tip) */
    int32_t mouseptron;     /* 0: the pointer is shown when not 0 */
    uint32_t *pmousebg;     /* the 252 words saved under the pointer */

    /* time (interface): the reading of intrinsic 95 (seconds, microseconds)
     * and the date record it fills and returns: year-1900, month, day, hour,
     * minute, second, hundredths, weekday (Sunday 0) */
    uint32_t time_t[2];     /* 0 */
    uint8_t dtime[8];       /* 0 */
};

extern struct pirt_dseg dseg;

/* ---- integer division ------------------------------------------------ */

/* Both results of a signed division: the quotient truncated toward zero and
 * the remainder with the dividend's sign; a = quot * b + rem (mod 2^32). */
typedef struct { int32_t quot; int32_t rem; } pirt_divres;

pirt_divres sdiv(int32_t dividend, int32_t divisor);  /* sets dseg.remain [arith] */
pirt_divres sdivx(int32_t dividend, int32_t divisor); /* the same [arith] */

/* ---- arrays ---------------------------------------------------------- */

/* Allocates an N-dimensional array in the frame and heap area as a tree of
 * pointer vectors, depth first, and stores its address in the array variable
 * at dseg.baseary + offset (for reals the variable's second word becomes
 * 0x3FF00000).  dims[0] is dimension 1, the outermost level; each counts
 * elements from index 0.  size is 1 (bytes), 8 (reals) or 4 (anything else).
 * Returns the address of the level-1 block, or 0 after error 2 when the area
 * cannot hold it (the heap pointer is then as before the call and the
 * variable 0).  At most 64 dimensions.
 *
 * The source statement  DIM A(2, 3)  of integers, with A at offset 12 of the
 * main program's frame, compiles to the call below. A program written by hand
 * claims that frame first, as compiled code does on entry: at the start of
 * progrm base0 is 0 and the heap pointer is heaplo, so the frame claimed
 * then begins with the result cell.
 *
 *     static const int32_t dims[] = {2, 3};
 *     dseg.base0 = intr3(32);          (by hand only: the main frame)
 *     dseg.baseary = dseg.base0;
 *     mkarray(dims, 2, 4, 12);
 *     ... element (i, j) is then (*(int32_t ***)(dseg.base0 + 12))[i][j]
 *
 * At size 8 every pointer cell is 8 bytes (the address, then 0x3FF00000),
 * so a real array is not a double **: the reference shows its layout.
 * [heap] */
uint8_t *mkarray(const int32_t *dims, int32_t n, int32_t size, int32_t offset);

/* ---- intrinsics -------------------------------------------------------- */
/* Arguments in source order.  "dev" is a device number 0 to 8:
 * 0 console lines, 1 console keys, 2 printer, 3 file, 5 buffered printer,
 * 6 graphics screen, 8 string ring; 4 and 7 do nothing. */

int32_t intr0(int32_t v);                         /* absolute value [arith] */
int32_t intr1(int32_t range);                     /* random 0..range-1; 0 resets, <0 reseeds [arith] */
int32_t intr2(void);                              /* remainder of the last sdiv [arith] */
uint8_t *intr3(int32_t bytes);                    /* reserve in the area; 0 after error 2 [heap] */
int32_t intr4(int32_t v);                         /* swap the bytes of each half [arith] */
int32_t intr5(int32_t v);                         /* sign-extend the low byte [arith] */
void intr6(void) __attribute__((noreturn));       /* restart the program [run] */
int32_t intr7(int32_t dev);                       /* read a character [devices] */
void intr8(int32_t dev, int32_t ch);              /* write a character [devices] */
void intr9(int32_t dev);                          /* write CR LF [devices] */
int32_t intr10(int32_t dev);                      /* read a decimal integer [numbers] */
void intr11(int32_t dev, int32_t v);              /* write a decimal integer [numbers] */
void intr12(int32_t dev, const uint8_t *s);       /* write a compiled string [devices] */
void intr12a(int32_t dev, const uint8_t *s);      /* the same as intr255 (zero-terminated) [devices] */
void intr12b(const uint8_t *s);                   /* zero-terminated, on the current device [devices] */
void intr13(int32_t dev);                         /* open for input [devices] */
void intr14(int32_t dev);                         /* open for output [devices] */
void intr15(int32_t dev);                         /* close [devices] */
void intr16(int32_t endvalue) __attribute__((noreturn)); /* end the run [errors] */
void intr17(int32_t trapbits);                    /* which errors end the run [errors] */
int32_t intr18(void);                             /* bytes left in the area [heap] */
int32_t intr19(void);                             /* the rerun flag [run] */
uint8_t *intr20(void);                            /* the heap pointer [heap] */
void intr21(uint8_t *p);                          /* set the heap pointer [heap] */
int32_t intr22(void);                             /* last error number, cleared [errors] */
void intr23(int32_t column, int32_t row);         /* place cursor and pen [console] */
void intr24(int32_t handle, int32_t letter);      /* attach to device 3: i I o O [files] */
void intr25(int32_t flag);                        /* set the rerun flag [run] */
int32_t intr26(int32_t dev);                      /* read hexadecimal [numbers] */
void intr27(int32_t dev, int32_t v);              /* write hexadecimal [numbers] */
int32_t intr29(const uint8_t *name, int32_t mode);/* open a file: 0 read, 1 create [files] */
void intr32(int32_t handle);                      /* close a file [files] */
int32_t intr33(void);                             /* a key is waiting [console] */
void intr39(int32_t first, int32_t ticks, int32_t third); /* tone: waits ticks of 54925 us [time] */
void intr40(void);                                /* clear page 0; pen to (0, 0) [screen] */
void intr41(int32_t x, int32_t y, int32_t colour); /* plot; the pen moves there [drawing] */
void intr41a(int32_t x, int32_t y, int32_t colour); /* the same plot, a second name that
                                                     compiled code may call [drawing] */
void intr42(int32_t x, int32_t y, int32_t colour); /* line from the pen [drawing] */
void intr43(int32_t x, int32_t y);                /* move the pen [drawing] */
int32_t intr44(int32_t x, int32_t y);             /* read a pixel; 0 off the screen [drawing] */
int32_t intr44a(int32_t x, int32_t y);            /* the same read, likewise [drawing] */
void intr45(int32_t mode);                        /* set a video mode by number [screen] */
double intr46(int32_t count);                     /* reserve reals: low word address (0 after
                                                     error 2), high word 0x3FF00000 [heap] */
double intr47(int32_t dev);                       /* read a real [numbers] */
void intr48(int32_t dev, double x);               /* write a real in the current format [numbers] */
double intr49(int32_t n);                         /* integer to real [arith] */
int32_t intr50(double x);                         /* nearest integer; error 9 if it does not fit [arith] */
double intr51(double x);                          /* absolute value [arith] */
void intr52(int32_t places, int32_t decimals);    /* format of real output [numbers] */
double intr53(double x);                          /* square root; error 10 for a NaN [arith] */
double intr54(double x);                          /* log [arith] */
double intr55(double x);                          /* exp [arith] */
double intr56(double x);                          /* sin [arith] */
double intr57(double y, double x);                /* atan2(y, x) [arith] */
double intr58(double a, double b);                /* fmod [arith] */
double intr59(double x);                          /* log10 [arith] */
double intr60(double x);                          /* cos [arith] */
double intr61(double x);                          /* tan [arith] */
double intr62(double x);                          /* asin [arith] */
double intr63(double x);                          /* acos [arith] */
double intr64(double x);                          /* floor [arith] */
double intr65(double x);                          /* ceil [arith] */
double intr66(double a, double b);                /* pow [arith] */
void intr69(int32_t attribute);                   /* text colours of the graphics screen [text] */
void intr70(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, int32_t clear);
                                                  /* the text window in cells; mode 0 scrolls,
                                                     1 wraps to the top, 2 drops; clear if true [text] */
void intr71(int32_t dev, const uint8_t *s);       /* write up to 0 or 0xA0 [devices] */
void intr72(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t attribute);
                                                  /* recolour a rectangle of cells [text] */
uint8_t *intr73(int32_t bytes);                   /* malloc; 0 after error 2 [memory] */
void intr74(uint8_t *block);                      /* free [memory] */
void intr75(int32_t capture);                     /* Ctrl-C an ordinary key (true) or the end [console] */
int32_t intr76(void);                             /* a Ctrl-C was captured; clears it [console] */
void intr77(int32_t show);                        /* show (true) or hide the mouse pointer [mouse] */
void intr78(void);                                /* intrinsic 86, then the pointer follows [mouse] */
void intr79(int32_t seed);                        /* set the random seed; 0 becomes 0x40000000 [arith] */
int32_t intr80(int32_t index);                    /* palette entry as 0x00RRGGBB [screen] */
void intr81(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *image);
                                                  /* copy an image, clipped to the screen [drawing] */
int32_t intr82(void);                             /* microsecond clock [time] */
void intr83(void);                                /* next input repeats lastch [devices] */
void intr84(int32_t width, int32_t height, int32_t depth); /* geometry with two pages [screen] */
int32_t intr85(void);                             /* open the mouse, centre it; true if it opened [mouse] */
int32_t *intr86(void);                            /* one packet at most; &micex: x, y, buttons [mouse] */
int32_t *intr87(void);                            /* one packet at most; &mickdx: movement
                                                     since the last call, x then y [mouse] */
void intr88(int32_t show);                        /* console cursor on or off [console] */
int32_t intr89(void);                             /* a key; extended keys as -scan code [console] */
void intr90(int32_t index, int32_t red, int32_t green, int32_t blue); /* a palette register [screen] */
uint8_t *intr91(int32_t selector);                /* a built-in font: <1 the 16-row, 1 the 8-row,
                                                     >1 the 14-row; 256 glyphs, a byte a row [text] */
void intr92(int32_t height, const uint8_t *font); /* install a font of that height in the
                                                     16-row slot [text] */
int32_t intr93(void);                             /* shift, lock and game key state [console] */
void intr94(int32_t microseconds);                /* busy wait [time] */
uint8_t *intr95(void);                            /* fill and return dseg.dtime [time] */
int32_t intr96(int32_t ch);                       /* push a key into the terminal's input [console] */
uint8_t *intr97(void);                            /* address of the geometry block [screen] */
void intr98(void);                                /* wait for the vertical blank [screen] */
void intr99(int32_t page);                        /* show page 0 or 1 [screen] */
void intr100(uint8_t *d, const uint8_t *s, int32_t bytes); /* move, overlap allowed [memory] */
void intr101(uint8_t *a, int32_t value, int32_t bytes);    /* fill with the low byte [memory] */
uint8_t *intr102(uint8_t *block, int32_t bytes);  /* realloc; the old block after error 2 [memory] */
const uint8_t *intr103(const uint8_t *name);      /* play a sound file in the background [sound] */
void intr104(int32_t digits);                     /* width of hexadecimal output [numbers] */
void xintr105(int32_t blank);                     /* blank (true) or unblank the display [screen] */
void intr255(int32_t dev, const uint8_t *s);      /* write a zero-terminated string [devices] */

#ifdef __cplusplus
}
#endif

#endif
