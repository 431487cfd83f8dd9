| Instructions of every family in every addressing mode they take, each at
| a label, followed by the table of those labels: the decoder must step from
| each one exactly to the next.
        .org    0x0
        .long   0x00FFFE00
        .long   0x1000
        .org    0x1000
i0:     move.b %d1, %d2
i1:     move.b %d1, (%a2)
i2:     move.b %d1, (%a2)+
i3:     move.b %d1, -(%a2)
i4:     move.b %d1, 0x20(%a2)
i5:     move.b %d1, 6(%a2,%d3.l)
i6:     move.b %d1, 0x7FF0.w
i7:     move.b %d1, 0xFF8010.l
i8:     move.b (%a1), %d2
i9:     move.b (%a1), (%a2)
i10:     move.b (%a1), (%a2)+
i11:     move.b (%a1), -(%a2)
i12:     move.b (%a1), 0x20(%a2)
i13:     move.b (%a1), 6(%a2,%d3.l)
i14:     move.b (%a1), 0x7FF0.w
i15:     move.b (%a1), 0xFF8010.l
i16:     move.b (%a1)+, %d2
i17:     move.b (%a1)+, (%a2)
i18:     move.b (%a1)+, (%a2)+
i19:     move.b (%a1)+, -(%a2)
i20:     move.b (%a1)+, 0x20(%a2)
i21:     move.b (%a1)+, 6(%a2,%d3.l)
i22:     move.b (%a1)+, 0x7FF0.w
i23:     move.b (%a1)+, 0xFF8010.l
i24:     move.b -(%a1), %d2
i25:     move.b -(%a1), (%a2)
i26:     move.b -(%a1), (%a2)+
i27:     move.b -(%a1), -(%a2)
i28:     move.b -(%a1), 0x20(%a2)
i29:     move.b -(%a1), 6(%a2,%d3.l)
i30:     move.b -(%a1), 0x7FF0.w
i31:     move.b -(%a1), 0xFF8010.l
i32:     move.b 0x10(%a1), %d2
i33:     move.b 0x10(%a1), (%a2)
i34:     move.b 0x10(%a1), (%a2)+
i35:     move.b 0x10(%a1), -(%a2)
i36:     move.b 0x10(%a1), 0x20(%a2)
i37:     move.b 0x10(%a1), 6(%a2,%d3.l)
i38:     move.b 0x10(%a1), 0x7FF0.w
i39:     move.b 0x10(%a1), 0xFF8010.l
i40:     move.b -2(%a1,%d2.w), %d2
i41:     move.b -2(%a1,%d2.w), (%a2)
i42:     move.b -2(%a1,%d2.w), (%a2)+
i43:     move.b -2(%a1,%d2.w), -(%a2)
i44:     move.b -2(%a1,%d2.w), 0x20(%a2)
i45:     move.b -2(%a1,%d2.w), 6(%a2,%d3.l)
i46:     move.b -2(%a1,%d2.w), 0x7FF0.w
i47:     move.b -2(%a1,%d2.w), 0xFF8010.l
i48:     move.b 4(%a1,%a3.l), %d2
i49:     move.b 4(%a1,%a3.l), (%a2)
i50:     move.b 4(%a1,%a3.l), (%a2)+
i51:     move.b 4(%a1,%a3.l), -(%a2)
i52:     move.b 4(%a1,%a3.l), 0x20(%a2)
i53:     move.b 4(%a1,%a3.l), 6(%a2,%d3.l)
i54:     move.b 4(%a1,%a3.l), 0x7FF0.w
i55:     move.b 4(%a1,%a3.l), 0xFF8010.l
i56:     move.b 0x1234.w, %d2
i57:     move.b 0x1234.w, (%a2)
i58:     move.b 0x1234.w, (%a2)+
i59:     move.b 0x1234.w, -(%a2)
i60:     move.b 0x1234.w, 0x20(%a2)
i61:     move.b 0x1234.w, 6(%a2,%d3.l)
i62:     move.b 0x1234.w, 0x7FF0.w
i63:     move.b 0x1234.w, 0xFF8010.l
i64:     move.b 0xFF8000.l, %d2
i65:     move.b 0xFF8000.l, (%a2)
i66:     move.b 0xFF8000.l, (%a2)+
i67:     move.b 0xFF8000.l, -(%a2)
i68:     move.b 0xFF8000.l, 0x20(%a2)
i69:     move.b 0xFF8000.l, 6(%a2,%d3.l)
i70:     move.b 0xFF8000.l, 0x7FF0.w
i71:     move.b 0xFF8000.l, 0xFF8010.l
i72:     move.b (0x10,%pc), %d2
i73:     move.b (0x10,%pc), (%a2)
i74:     move.b (0x10,%pc), (%a2)+
i75:     move.b (0x10,%pc), -(%a2)
i76:     move.b (0x10,%pc), 0x20(%a2)
i77:     move.b (0x10,%pc), 6(%a2,%d3.l)
i78:     move.b (0x10,%pc), 0x7FF0.w
i79:     move.b (0x10,%pc), 0xFF8010.l
i80:     move.b (-8,%pc,%d1.w), %d2
i81:     move.b (-8,%pc,%d1.w), (%a2)
i82:     move.b (-8,%pc,%d1.w), (%a2)+
i83:     move.b (-8,%pc,%d1.w), -(%a2)
i84:     move.b (-8,%pc,%d1.w), 0x20(%a2)
i85:     move.b (-8,%pc,%d1.w), 6(%a2,%d3.l)
i86:     move.b (-8,%pc,%d1.w), 0x7FF0.w
i87:     move.b (-8,%pc,%d1.w), 0xFF8010.l
i88:     move.b #0x12, %d2
i89:     move.b #0x12, (%a2)
i90:     move.b #0x12, (%a2)+
i91:     move.b #0x12, -(%a2)
i92:     move.b #0x12, 0x20(%a2)
i93:     move.b #0x12, 6(%a2,%d3.l)
i94:     move.b #0x12, 0x7FF0.w
i95:     move.b #0x12, 0xFF8010.l
i96:     move.w %d1, %d2
i97:     move.w %d1, (%a2)
i98:     move.w %d1, (%a2)+
i99:     move.w %d1, -(%a2)
i100:     move.w %d1, 0x20(%a2)
i101:     move.w %d1, 6(%a2,%d3.l)
i102:     move.w %d1, 0x7FF0.w
i103:     move.w %d1, 0xFF8010.l
i104:     move.w %a1, %d2
i105:     move.w %a1, (%a2)
i106:     move.w %a1, (%a2)+
i107:     move.w %a1, -(%a2)
i108:     move.w %a1, 0x20(%a2)
i109:     move.w %a1, 6(%a2,%d3.l)
i110:     move.w %a1, 0x7FF0.w
i111:     move.w %a1, 0xFF8010.l
i112:     move.w (%a1), %d2
i113:     move.w (%a1), (%a2)
i114:     move.w (%a1), (%a2)+
i115:     move.w (%a1), -(%a2)
i116:     move.w (%a1), 0x20(%a2)
i117:     move.w (%a1), 6(%a2,%d3.l)
i118:     move.w (%a1), 0x7FF0.w
i119:     move.w (%a1), 0xFF8010.l
i120:     move.w (%a1)+, %d2
i121:     move.w (%a1)+, (%a2)
i122:     move.w (%a1)+, (%a2)+
i123:     move.w (%a1)+, -(%a2)
i124:     move.w (%a1)+, 0x20(%a2)
i125:     move.w (%a1)+, 6(%a2,%d3.l)
i126:     move.w (%a1)+, 0x7FF0.w
i127:     move.w (%a1)+, 0xFF8010.l
i128:     move.w -(%a1), %d2
i129:     move.w -(%a1), (%a2)
i130:     move.w -(%a1), (%a2)+
i131:     move.w -(%a1), -(%a2)
i132:     move.w -(%a1), 0x20(%a2)
i133:     move.w -(%a1), 6(%a2,%d3.l)
i134:     move.w -(%a1), 0x7FF0.w
i135:     move.w -(%a1), 0xFF8010.l
i136:     move.w 0x10(%a1), %d2
i137:     move.w 0x10(%a1), (%a2)
i138:     move.w 0x10(%a1), (%a2)+
i139:     move.w 0x10(%a1), -(%a2)
i140:     move.w 0x10(%a1), 0x20(%a2)
i141:     move.w 0x10(%a1), 6(%a2,%d3.l)
i142:     move.w 0x10(%a1), 0x7FF0.w
i143:     move.w 0x10(%a1), 0xFF8010.l
i144:     move.w -2(%a1,%d2.w), %d2
i145:     move.w -2(%a1,%d2.w), (%a2)
i146:     move.w -2(%a1,%d2.w), (%a2)+
i147:     move.w -2(%a1,%d2.w), -(%a2)
i148:     move.w -2(%a1,%d2.w), 0x20(%a2)
i149:     move.w -2(%a1,%d2.w), 6(%a2,%d3.l)
i150:     move.w -2(%a1,%d2.w), 0x7FF0.w
i151:     move.w -2(%a1,%d2.w), 0xFF8010.l
i152:     move.w 4(%a1,%a3.l), %d2
i153:     move.w 4(%a1,%a3.l), (%a2)
i154:     move.w 4(%a1,%a3.l), (%a2)+
i155:     move.w 4(%a1,%a3.l), -(%a2)
i156:     move.w 4(%a1,%a3.l), 0x20(%a2)
i157:     move.w 4(%a1,%a3.l), 6(%a2,%d3.l)
i158:     move.w 4(%a1,%a3.l), 0x7FF0.w
i159:     move.w 4(%a1,%a3.l), 0xFF8010.l
i160:     move.w 0x1234.w, %d2
i161:     move.w 0x1234.w, (%a2)
i162:     move.w 0x1234.w, (%a2)+
i163:     move.w 0x1234.w, -(%a2)
i164:     move.w 0x1234.w, 0x20(%a2)
i165:     move.w 0x1234.w, 6(%a2,%d3.l)
i166:     move.w 0x1234.w, 0x7FF0.w
i167:     move.w 0x1234.w, 0xFF8010.l
i168:     move.w 0xFF8000.l, %d2
i169:     move.w 0xFF8000.l, (%a2)
i170:     move.w 0xFF8000.l, (%a2)+
i171:     move.w 0xFF8000.l, -(%a2)
i172:     move.w 0xFF8000.l, 0x20(%a2)
i173:     move.w 0xFF8000.l, 6(%a2,%d3.l)
i174:     move.w 0xFF8000.l, 0x7FF0.w
i175:     move.w 0xFF8000.l, 0xFF8010.l
i176:     move.w (0x10,%pc), %d2
i177:     move.w (0x10,%pc), (%a2)
i178:     move.w (0x10,%pc), (%a2)+
i179:     move.w (0x10,%pc), -(%a2)
i180:     move.w (0x10,%pc), 0x20(%a2)
i181:     move.w (0x10,%pc), 6(%a2,%d3.l)
i182:     move.w (0x10,%pc), 0x7FF0.w
i183:     move.w (0x10,%pc), 0xFF8010.l
i184:     move.w (-8,%pc,%d1.w), %d2
i185:     move.w (-8,%pc,%d1.w), (%a2)
i186:     move.w (-8,%pc,%d1.w), (%a2)+
i187:     move.w (-8,%pc,%d1.w), -(%a2)
i188:     move.w (-8,%pc,%d1.w), 0x20(%a2)
i189:     move.w (-8,%pc,%d1.w), 6(%a2,%d3.l)
i190:     move.w (-8,%pc,%d1.w), 0x7FF0.w
i191:     move.w (-8,%pc,%d1.w), 0xFF8010.l
i192:     move.w #0x1234, %d2
i193:     move.w #0x1234, (%a2)
i194:     move.w #0x1234, (%a2)+
i195:     move.w #0x1234, -(%a2)
i196:     move.w #0x1234, 0x20(%a2)
i197:     move.w #0x1234, 6(%a2,%d3.l)
i198:     move.w #0x1234, 0x7FF0.w
i199:     move.w #0x1234, 0xFF8010.l
i200:     move.l %d1, %d2
i201:     move.l %d1, (%a2)
i202:     move.l %d1, (%a2)+
i203:     move.l %d1, -(%a2)
i204:     move.l %d1, 0x20(%a2)
i205:     move.l %d1, 6(%a2,%d3.l)
i206:     move.l %d1, 0x7FF0.w
i207:     move.l %d1, 0xFF8010.l
i208:     move.l %a1, %d2
i209:     move.l %a1, (%a2)
i210:     move.l %a1, (%a2)+
i211:     move.l %a1, -(%a2)
i212:     move.l %a1, 0x20(%a2)
i213:     move.l %a1, 6(%a2,%d3.l)
i214:     move.l %a1, 0x7FF0.w
i215:     move.l %a1, 0xFF8010.l
i216:     move.l (%a1), %d2
i217:     move.l (%a1), (%a2)
i218:     move.l (%a1), (%a2)+
i219:     move.l (%a1), -(%a2)
i220:     move.l (%a1), 0x20(%a2)
i221:     move.l (%a1), 6(%a2,%d3.l)
i222:     move.l (%a1), 0x7FF0.w
i223:     move.l (%a1), 0xFF8010.l
i224:     move.l (%a1)+, %d2
i225:     move.l (%a1)+, (%a2)
i226:     move.l (%a1)+, (%a2)+
i227:     move.l (%a1)+, -(%a2)
i228:     move.l (%a1)+, 0x20(%a2)
i229:     move.l (%a1)+, 6(%a2,%d3.l)
i230:     move.l (%a1)+, 0x7FF0.w
i231:     move.l (%a1)+, 0xFF8010.l
i232:     move.l -(%a1), %d2
i233:     move.l -(%a1), (%a2)
i234:     move.l -(%a1), (%a2)+
i235:     move.l -(%a1), -(%a2)
i236:     move.l -(%a1), 0x20(%a2)
i237:     move.l -(%a1), 6(%a2,%d3.l)
i238:     move.l -(%a1), 0x7FF0.w
i239:     move.l -(%a1), 0xFF8010.l
i240:     move.l 0x10(%a1), %d2
i241:     move.l 0x10(%a1), (%a2)
i242:     move.l 0x10(%a1), (%a2)+
i243:     move.l 0x10(%a1), -(%a2)
i244:     move.l 0x10(%a1), 0x20(%a2)
i245:     move.l 0x10(%a1), 6(%a2,%d3.l)
i246:     move.l 0x10(%a1), 0x7FF0.w
i247:     move.l 0x10(%a1), 0xFF8010.l
i248:     move.l -2(%a1,%d2.w), %d2
i249:     move.l -2(%a1,%d2.w), (%a2)
i250:     move.l -2(%a1,%d2.w), (%a2)+
i251:     move.l -2(%a1,%d2.w), -(%a2)
i252:     move.l -2(%a1,%d2.w), 0x20(%a2)
i253:     move.l -2(%a1,%d2.w), 6(%a2,%d3.l)
i254:     move.l -2(%a1,%d2.w), 0x7FF0.w
i255:     move.l -2(%a1,%d2.w), 0xFF8010.l
i256:     move.l 4(%a1,%a3.l), %d2
i257:     move.l 4(%a1,%a3.l), (%a2)
i258:     move.l 4(%a1,%a3.l), (%a2)+
i259:     move.l 4(%a1,%a3.l), -(%a2)
i260:     move.l 4(%a1,%a3.l), 0x20(%a2)
i261:     move.l 4(%a1,%a3.l), 6(%a2,%d3.l)
i262:     move.l 4(%a1,%a3.l), 0x7FF0.w
i263:     move.l 4(%a1,%a3.l), 0xFF8010.l
i264:     move.l 0x1234.w, %d2
i265:     move.l 0x1234.w, (%a2)
i266:     move.l 0x1234.w, (%a2)+
i267:     move.l 0x1234.w, -(%a2)
i268:     move.l 0x1234.w, 0x20(%a2)
i269:     move.l 0x1234.w, 6(%a2,%d3.l)
i270:     move.l 0x1234.w, 0x7FF0.w
i271:     move.l 0x1234.w, 0xFF8010.l
i272:     move.l 0xFF8000.l, %d2
i273:     move.l 0xFF8000.l, (%a2)
i274:     move.l 0xFF8000.l, (%a2)+
i275:     move.l 0xFF8000.l, -(%a2)
i276:     move.l 0xFF8000.l, 0x20(%a2)
i277:     move.l 0xFF8000.l, 6(%a2,%d3.l)
i278:     move.l 0xFF8000.l, 0x7FF0.w
i279:     move.l 0xFF8000.l, 0xFF8010.l
i280:     move.l (0x10,%pc), %d2
i281:     move.l (0x10,%pc), (%a2)
i282:     move.l (0x10,%pc), (%a2)+
i283:     move.l (0x10,%pc), -(%a2)
i284:     move.l (0x10,%pc), 0x20(%a2)
i285:     move.l (0x10,%pc), 6(%a2,%d3.l)
i286:     move.l (0x10,%pc), 0x7FF0.w
i287:     move.l (0x10,%pc), 0xFF8010.l
i288:     move.l (-8,%pc,%d1.w), %d2
i289:     move.l (-8,%pc,%d1.w), (%a2)
i290:     move.l (-8,%pc,%d1.w), (%a2)+
i291:     move.l (-8,%pc,%d1.w), -(%a2)
i292:     move.l (-8,%pc,%d1.w), 0x20(%a2)
i293:     move.l (-8,%pc,%d1.w), 6(%a2,%d3.l)
i294:     move.l (-8,%pc,%d1.w), 0x7FF0.w
i295:     move.l (-8,%pc,%d1.w), 0xFF8010.l
i296:     move.l #0x12345678, %d2
i297:     move.l #0x12345678, (%a2)
i298:     move.l #0x12345678, (%a2)+
i299:     move.l #0x12345678, -(%a2)
i300:     move.l #0x12345678, 0x20(%a2)
i301:     move.l #0x12345678, 6(%a2,%d3.l)
i302:     move.l #0x12345678, 0x7FF0.w
i303:     move.l #0x12345678, 0xFF8010.l
i304:     movea.w %d1, %a4
i305:     movea.w %a1, %a4
i306:     movea.w (%a1), %a4
i307:     movea.w (%a1)+, %a4
i308:     movea.w -(%a1), %a4
i309:     movea.w 0x10(%a1), %a4
i310:     movea.w -2(%a1,%d2.w), %a4
i311:     movea.w 4(%a1,%a3.l), %a4
i312:     movea.w 0x1234.w, %a4
i313:     movea.w 0xFF8000.l, %a4
i314:     movea.w (0x10,%pc), %a4
i315:     movea.w (-8,%pc,%d1.w), %a4
i316:     movea.w #0x8000, %a4
i317:     movea.l %d1, %a4
i318:     movea.l %a1, %a4
i319:     movea.l (%a1), %a4
i320:     movea.l (%a1)+, %a4
i321:     movea.l -(%a1), %a4
i322:     movea.l 0x10(%a1), %a4
i323:     movea.l -2(%a1,%d2.w), %a4
i324:     movea.l 4(%a1,%a3.l), %a4
i325:     movea.l 0x1234.w, %a4
i326:     movea.l 0xFF8000.l, %a4
i327:     movea.l (0x10,%pc), %a4
i328:     movea.l (-8,%pc,%d1.w), %a4
i329:     movea.l #0x12345678, %a4
i330:     ori.b #0x80, %d3
i331:     ori.b #0x80, (%a2)
i332:     ori.b #0x80, (%a2)+
i333:     ori.b #0x80, -(%a2)
i334:     ori.b #0x80, 0x20(%a2)
i335:     ori.b #0x80, 6(%a2,%d3.w)
i336:     ori.b #0x80, 0x7FF0.w
i337:     ori.b #0x80, 0xFF8010.l
i338:     ori.w #0x8001, %d3
i339:     ori.w #0x8001, (%a2)
i340:     ori.w #0x8001, (%a2)+
i341:     ori.w #0x8001, -(%a2)
i342:     ori.w #0x8001, 0x20(%a2)
i343:     ori.w #0x8001, 6(%a2,%d3.w)
i344:     ori.w #0x8001, 0x7FF0.w
i345:     ori.w #0x8001, 0xFF8010.l
i346:     ori.l #0x80000001, %d3
i347:     ori.l #0x80000001, (%a2)
i348:     ori.l #0x80000001, (%a2)+
i349:     ori.l #0x80000001, -(%a2)
i350:     ori.l #0x80000001, 0x20(%a2)
i351:     ori.l #0x80000001, 6(%a2,%d3.w)
i352:     ori.l #0x80000001, 0x7FF0.w
i353:     ori.l #0x80000001, 0xFF8010.l
i354:     andi.b #0x80, %d3
i355:     andi.b #0x80, (%a2)
i356:     andi.b #0x80, (%a2)+
i357:     andi.b #0x80, -(%a2)
i358:     andi.b #0x80, 0x20(%a2)
i359:     andi.b #0x80, 6(%a2,%d3.w)
i360:     andi.b #0x80, 0x7FF0.w
i361:     andi.b #0x80, 0xFF8010.l
i362:     andi.w #0x8001, %d3
i363:     andi.w #0x8001, (%a2)
i364:     andi.w #0x8001, (%a2)+
i365:     andi.w #0x8001, -(%a2)
i366:     andi.w #0x8001, 0x20(%a2)
i367:     andi.w #0x8001, 6(%a2,%d3.w)
i368:     andi.w #0x8001, 0x7FF0.w
i369:     andi.w #0x8001, 0xFF8010.l
i370:     andi.l #0x80000001, %d3
i371:     andi.l #0x80000001, (%a2)
i372:     andi.l #0x80000001, (%a2)+
i373:     andi.l #0x80000001, -(%a2)
i374:     andi.l #0x80000001, 0x20(%a2)
i375:     andi.l #0x80000001, 6(%a2,%d3.w)
i376:     andi.l #0x80000001, 0x7FF0.w
i377:     andi.l #0x80000001, 0xFF8010.l
i378:     subi.b #0x80, %d3
i379:     subi.b #0x80, (%a2)
i380:     subi.b #0x80, (%a2)+
i381:     subi.b #0x80, -(%a2)
i382:     subi.b #0x80, 0x20(%a2)
i383:     subi.b #0x80, 6(%a2,%d3.w)
i384:     subi.b #0x80, 0x7FF0.w
i385:     subi.b #0x80, 0xFF8010.l
i386:     subi.w #0x8001, %d3
i387:     subi.w #0x8001, (%a2)
i388:     subi.w #0x8001, (%a2)+
i389:     subi.w #0x8001, -(%a2)
i390:     subi.w #0x8001, 0x20(%a2)
i391:     subi.w #0x8001, 6(%a2,%d3.w)
i392:     subi.w #0x8001, 0x7FF0.w
i393:     subi.w #0x8001, 0xFF8010.l
i394:     subi.l #0x80000001, %d3
i395:     subi.l #0x80000001, (%a2)
i396:     subi.l #0x80000001, (%a2)+
i397:     subi.l #0x80000001, -(%a2)
i398:     subi.l #0x80000001, 0x20(%a2)
i399:     subi.l #0x80000001, 6(%a2,%d3.w)
i400:     subi.l #0x80000001, 0x7FF0.w
i401:     subi.l #0x80000001, 0xFF8010.l
i402:     addi.b #0x80, %d3
i403:     addi.b #0x80, (%a2)
i404:     addi.b #0x80, (%a2)+
i405:     addi.b #0x80, -(%a2)
i406:     addi.b #0x80, 0x20(%a2)
i407:     addi.b #0x80, 6(%a2,%d3.w)
i408:     addi.b #0x80, 0x7FF0.w
i409:     addi.b #0x80, 0xFF8010.l
i410:     addi.w #0x8001, %d3
i411:     addi.w #0x8001, (%a2)
i412:     addi.w #0x8001, (%a2)+
i413:     addi.w #0x8001, -(%a2)
i414:     addi.w #0x8001, 0x20(%a2)
i415:     addi.w #0x8001, 6(%a2,%d3.w)
i416:     addi.w #0x8001, 0x7FF0.w
i417:     addi.w #0x8001, 0xFF8010.l
i418:     addi.l #0x80000001, %d3
i419:     addi.l #0x80000001, (%a2)
i420:     addi.l #0x80000001, (%a2)+
i421:     addi.l #0x80000001, -(%a2)
i422:     addi.l #0x80000001, 0x20(%a2)
i423:     addi.l #0x80000001, 6(%a2,%d3.w)
i424:     addi.l #0x80000001, 0x7FF0.w
i425:     addi.l #0x80000001, 0xFF8010.l
i426:     eori.b #0x80, %d3
i427:     eori.b #0x80, (%a2)
i428:     eori.b #0x80, (%a2)+
i429:     eori.b #0x80, -(%a2)
i430:     eori.b #0x80, 0x20(%a2)
i431:     eori.b #0x80, 6(%a2,%d3.w)
i432:     eori.b #0x80, 0x7FF0.w
i433:     eori.b #0x80, 0xFF8010.l
i434:     eori.w #0x8001, %d3
i435:     eori.w #0x8001, (%a2)
i436:     eori.w #0x8001, (%a2)+
i437:     eori.w #0x8001, -(%a2)
i438:     eori.w #0x8001, 0x20(%a2)
i439:     eori.w #0x8001, 6(%a2,%d3.w)
i440:     eori.w #0x8001, 0x7FF0.w
i441:     eori.w #0x8001, 0xFF8010.l
i442:     eori.l #0x80000001, %d3
i443:     eori.l #0x80000001, (%a2)
i444:     eori.l #0x80000001, (%a2)+
i445:     eori.l #0x80000001, -(%a2)
i446:     eori.l #0x80000001, 0x20(%a2)
i447:     eori.l #0x80000001, 6(%a2,%d3.w)
i448:     eori.l #0x80000001, 0x7FF0.w
i449:     eori.l #0x80000001, 0xFF8010.l
i450:     cmpi.b #0x80, %d3
i451:     cmpi.b #0x80, (%a2)
i452:     cmpi.b #0x80, (%a2)+
i453:     cmpi.b #0x80, -(%a2)
i454:     cmpi.b #0x80, 0x20(%a2)
i455:     cmpi.b #0x80, 6(%a2,%d3.w)
i456:     cmpi.b #0x80, 0x7FF0.w
i457:     cmpi.b #0x80, 0xFF8010.l
i458:     cmpi.w #0x8001, %d3
i459:     cmpi.w #0x8001, (%a2)
i460:     cmpi.w #0x8001, (%a2)+
i461:     cmpi.w #0x8001, -(%a2)
i462:     cmpi.w #0x8001, 0x20(%a2)
i463:     cmpi.w #0x8001, 6(%a2,%d3.w)
i464:     cmpi.w #0x8001, 0x7FF0.w
i465:     cmpi.w #0x8001, 0xFF8010.l
i466:     cmpi.l #0x80000001, %d3
i467:     cmpi.l #0x80000001, (%a2)
i468:     cmpi.l #0x80000001, (%a2)+
i469:     cmpi.l #0x80000001, -(%a2)
i470:     cmpi.l #0x80000001, 0x20(%a2)
i471:     cmpi.l #0x80000001, 6(%a2,%d3.w)
i472:     cmpi.l #0x80000001, 0x7FF0.w
i473:     cmpi.l #0x80000001, 0xFF8010.l
i474:     add.b %d1, %d5
i475:     add.b (%a1), %d5
i476:     add.b (%a1)+, %d5
i477:     add.b -(%a1), %d5
i478:     add.b 0x10(%a1), %d5
i479:     add.b -2(%a1,%d2.w), %d5
i480:     add.b 4(%a1,%a3.l), %d5
i481:     add.b 0x1234.w, %d5
i482:     add.b 0xFF8000.l, %d5
i483:     add.b (0x10,%pc), %d5
i484:     add.b (-8,%pc,%d1.w), %d5
i485:     add.b #1, %d5
i486:     add.b %d5, (%a2)
i487:     add.b %d5, (%a2)+
i488:     add.b %d5, -(%a2)
i489:     add.b %d5, 0x20(%a2)
i490:     add.b %d5, 6(%a2,%d3.w)
i491:     add.b %d5, 0x7FF0.w
i492:     add.b %d5, 0xFF8010.l
i493:     add.w %d1, %d5
i494:     add.w %a1, %d5
i495:     add.w (%a1), %d5
i496:     add.w (%a1)+, %d5
i497:     add.w -(%a1), %d5
i498:     add.w 0x10(%a1), %d5
i499:     add.w -2(%a1,%d2.w), %d5
i500:     add.w 4(%a1,%a3.l), %d5
i501:     add.w 0x1234.w, %d5
i502:     add.w 0xFF8000.l, %d5
i503:     add.w (0x10,%pc), %d5
i504:     add.w (-8,%pc,%d1.w), %d5
i505:     add.w #0x1234, %d5
i506:     add.w %d5, (%a2)
i507:     add.w %d5, (%a2)+
i508:     add.w %d5, -(%a2)
i509:     add.w %d5, 0x20(%a2)
i510:     add.w %d5, 6(%a2,%d3.w)
i511:     add.w %d5, 0x7FF0.w
i512:     add.w %d5, 0xFF8010.l
i513:     add.l %d1, %d5
i514:     add.l %a1, %d5
i515:     add.l (%a1), %d5
i516:     add.l (%a1)+, %d5
i517:     add.l -(%a1), %d5
i518:     add.l 0x10(%a1), %d5
i519:     add.l -2(%a1,%d2.w), %d5
i520:     add.l 4(%a1,%a3.l), %d5
i521:     add.l 0x1234.w, %d5
i522:     add.l 0xFF8000.l, %d5
i523:     add.l (0x10,%pc), %d5
i524:     add.l (-8,%pc,%d1.w), %d5
i525:     add.l #0x12345678, %d5
i526:     add.l %d5, (%a2)
i527:     add.l %d5, (%a2)+
i528:     add.l %d5, -(%a2)
i529:     add.l %d5, 0x20(%a2)
i530:     add.l %d5, 6(%a2,%d3.w)
i531:     add.l %d5, 0x7FF0.w
i532:     add.l %d5, 0xFF8010.l
i533:     sub.b %d1, %d5
i534:     sub.b (%a1), %d5
i535:     sub.b (%a1)+, %d5
i536:     sub.b -(%a1), %d5
i537:     sub.b 0x10(%a1), %d5
i538:     sub.b -2(%a1,%d2.w), %d5
i539:     sub.b 4(%a1,%a3.l), %d5
i540:     sub.b 0x1234.w, %d5
i541:     sub.b 0xFF8000.l, %d5
i542:     sub.b (0x10,%pc), %d5
i543:     sub.b (-8,%pc,%d1.w), %d5
i544:     sub.b #1, %d5
i545:     sub.b %d5, (%a2)
i546:     sub.b %d5, (%a2)+
i547:     sub.b %d5, -(%a2)
i548:     sub.b %d5, 0x20(%a2)
i549:     sub.b %d5, 6(%a2,%d3.w)
i550:     sub.b %d5, 0x7FF0.w
i551:     sub.b %d5, 0xFF8010.l
i552:     sub.w %d1, %d5
i553:     sub.w %a1, %d5
i554:     sub.w (%a1), %d5
i555:     sub.w (%a1)+, %d5
i556:     sub.w -(%a1), %d5
i557:     sub.w 0x10(%a1), %d5
i558:     sub.w -2(%a1,%d2.w), %d5
i559:     sub.w 4(%a1,%a3.l), %d5
i560:     sub.w 0x1234.w, %d5
i561:     sub.w 0xFF8000.l, %d5
i562:     sub.w (0x10,%pc), %d5
i563:     sub.w (-8,%pc,%d1.w), %d5
i564:     sub.w #0x1234, %d5
i565:     sub.w %d5, (%a2)
i566:     sub.w %d5, (%a2)+
i567:     sub.w %d5, -(%a2)
i568:     sub.w %d5, 0x20(%a2)
i569:     sub.w %d5, 6(%a2,%d3.w)
i570:     sub.w %d5, 0x7FF0.w
i571:     sub.w %d5, 0xFF8010.l
i572:     sub.l %d1, %d5
i573:     sub.l %a1, %d5
i574:     sub.l (%a1), %d5
i575:     sub.l (%a1)+, %d5
i576:     sub.l -(%a1), %d5
i577:     sub.l 0x10(%a1), %d5
i578:     sub.l -2(%a1,%d2.w), %d5
i579:     sub.l 4(%a1,%a3.l), %d5
i580:     sub.l 0x1234.w, %d5
i581:     sub.l 0xFF8000.l, %d5
i582:     sub.l (0x10,%pc), %d5
i583:     sub.l (-8,%pc,%d1.w), %d5
i584:     sub.l #0x12345678, %d5
i585:     sub.l %d5, (%a2)
i586:     sub.l %d5, (%a2)+
i587:     sub.l %d5, -(%a2)
i588:     sub.l %d5, 0x20(%a2)
i589:     sub.l %d5, 6(%a2,%d3.w)
i590:     sub.l %d5, 0x7FF0.w
i591:     sub.l %d5, 0xFF8010.l
i592:     and.b %d1, %d5
i593:     and.b (%a1), %d5
i594:     and.b (%a1)+, %d5
i595:     and.b -(%a1), %d5
i596:     and.b 0x10(%a1), %d5
i597:     and.b -2(%a1,%d2.w), %d5
i598:     and.b 4(%a1,%a3.l), %d5
i599:     and.b 0x1234.w, %d5
i600:     and.b 0xFF8000.l, %d5
i601:     and.b (0x10,%pc), %d5
i602:     and.b (-8,%pc,%d1.w), %d5
i603:     and.b #1, %d5
i604:     and.b %d5, (%a2)
i605:     and.b %d5, (%a2)+
i606:     and.b %d5, -(%a2)
i607:     and.b %d5, 0x20(%a2)
i608:     and.b %d5, 6(%a2,%d3.w)
i609:     and.b %d5, 0x7FF0.w
i610:     and.b %d5, 0xFF8010.l
i611:     and.w %d1, %d5
i612:     and.w (%a1), %d5
i613:     and.w (%a1)+, %d5
i614:     and.w -(%a1), %d5
i615:     and.w 0x10(%a1), %d5
i616:     and.w -2(%a1,%d2.w), %d5
i617:     and.w 4(%a1,%a3.l), %d5
i618:     and.w 0x1234.w, %d5
i619:     and.w 0xFF8000.l, %d5
i620:     and.w (0x10,%pc), %d5
i621:     and.w (-8,%pc,%d1.w), %d5
i622:     and.w #0x1234, %d5
i623:     and.w %d5, (%a2)
i624:     and.w %d5, (%a2)+
i625:     and.w %d5, -(%a2)
i626:     and.w %d5, 0x20(%a2)
i627:     and.w %d5, 6(%a2,%d3.w)
i628:     and.w %d5, 0x7FF0.w
i629:     and.w %d5, 0xFF8010.l
i630:     and.l %d1, %d5
i631:     and.l (%a1), %d5
i632:     and.l (%a1)+, %d5
i633:     and.l -(%a1), %d5
i634:     and.l 0x10(%a1), %d5
i635:     and.l -2(%a1,%d2.w), %d5
i636:     and.l 4(%a1,%a3.l), %d5
i637:     and.l 0x1234.w, %d5
i638:     and.l 0xFF8000.l, %d5
i639:     and.l (0x10,%pc), %d5
i640:     and.l (-8,%pc,%d1.w), %d5
i641:     and.l #0x12345678, %d5
i642:     and.l %d5, (%a2)
i643:     and.l %d5, (%a2)+
i644:     and.l %d5, -(%a2)
i645:     and.l %d5, 0x20(%a2)
i646:     and.l %d5, 6(%a2,%d3.w)
i647:     and.l %d5, 0x7FF0.w
i648:     and.l %d5, 0xFF8010.l
i649:     or.b %d1, %d5
i650:     or.b (%a1), %d5
i651:     or.b (%a1)+, %d5
i652:     or.b -(%a1), %d5
i653:     or.b 0x10(%a1), %d5
i654:     or.b -2(%a1,%d2.w), %d5
i655:     or.b 4(%a1,%a3.l), %d5
i656:     or.b 0x1234.w, %d5
i657:     or.b 0xFF8000.l, %d5
i658:     or.b (0x10,%pc), %d5
i659:     or.b (-8,%pc,%d1.w), %d5
i660:     or.b #1, %d5
i661:     or.b %d5, (%a2)
i662:     or.b %d5, (%a2)+
i663:     or.b %d5, -(%a2)
i664:     or.b %d5, 0x20(%a2)
i665:     or.b %d5, 6(%a2,%d3.w)
i666:     or.b %d5, 0x7FF0.w
i667:     or.b %d5, 0xFF8010.l
i668:     or.w %d1, %d5
i669:     or.w (%a1), %d5
i670:     or.w (%a1)+, %d5
i671:     or.w -(%a1), %d5
i672:     or.w 0x10(%a1), %d5
i673:     or.w -2(%a1,%d2.w), %d5
i674:     or.w 4(%a1,%a3.l), %d5
i675:     or.w 0x1234.w, %d5
i676:     or.w 0xFF8000.l, %d5
i677:     or.w (0x10,%pc), %d5
i678:     or.w (-8,%pc,%d1.w), %d5
i679:     or.w #0x1234, %d5
i680:     or.w %d5, (%a2)
i681:     or.w %d5, (%a2)+
i682:     or.w %d5, -(%a2)
i683:     or.w %d5, 0x20(%a2)
i684:     or.w %d5, 6(%a2,%d3.w)
i685:     or.w %d5, 0x7FF0.w
i686:     or.w %d5, 0xFF8010.l
i687:     or.l %d1, %d5
i688:     or.l (%a1), %d5
i689:     or.l (%a1)+, %d5
i690:     or.l -(%a1), %d5
i691:     or.l 0x10(%a1), %d5
i692:     or.l -2(%a1,%d2.w), %d5
i693:     or.l 4(%a1,%a3.l), %d5
i694:     or.l 0x1234.w, %d5
i695:     or.l 0xFF8000.l, %d5
i696:     or.l (0x10,%pc), %d5
i697:     or.l (-8,%pc,%d1.w), %d5
i698:     or.l #0x12345678, %d5
i699:     or.l %d5, (%a2)
i700:     or.l %d5, (%a2)+
i701:     or.l %d5, -(%a2)
i702:     or.l %d5, 0x20(%a2)
i703:     or.l %d5, 6(%a2,%d3.w)
i704:     or.l %d5, 0x7FF0.w
i705:     or.l %d5, 0xFF8010.l
i706:     cmp.b %d1, %d5
i707:     cmp.b (%a1), %d5
i708:     cmp.b (%a1)+, %d5
i709:     cmp.b -(%a1), %d5
i710:     cmp.b 0x10(%a1), %d5
i711:     cmp.b -2(%a1,%d2.w), %d5
i712:     cmp.b 4(%a1,%a3.l), %d5
i713:     cmp.b 0x1234.w, %d5
i714:     cmp.b 0xFF8000.l, %d5
i715:     cmp.b (0x10,%pc), %d5
i716:     cmp.b (-8,%pc,%d1.w), %d5
i717:     cmp.b #1, %d5
i718:     cmp.w %d1, %d5
i719:     cmp.w %a1, %d5
i720:     cmp.w (%a1), %d5
i721:     cmp.w (%a1)+, %d5
i722:     cmp.w -(%a1), %d5
i723:     cmp.w 0x10(%a1), %d5
i724:     cmp.w -2(%a1,%d2.w), %d5
i725:     cmp.w 4(%a1,%a3.l), %d5
i726:     cmp.w 0x1234.w, %d5
i727:     cmp.w 0xFF8000.l, %d5
i728:     cmp.w (0x10,%pc), %d5
i729:     cmp.w (-8,%pc,%d1.w), %d5
i730:     cmp.w #0x1234, %d5
i731:     cmp.l %d1, %d5
i732:     cmp.l %a1, %d5
i733:     cmp.l (%a1), %d5
i734:     cmp.l (%a1)+, %d5
i735:     cmp.l -(%a1), %d5
i736:     cmp.l 0x10(%a1), %d5
i737:     cmp.l -2(%a1,%d2.w), %d5
i738:     cmp.l 4(%a1,%a3.l), %d5
i739:     cmp.l 0x1234.w, %d5
i740:     cmp.l 0xFF8000.l, %d5
i741:     cmp.l (0x10,%pc), %d5
i742:     cmp.l (-8,%pc,%d1.w), %d5
i743:     cmp.l #0x12345678, %d5
i744:     eor.b %d5, (%a2)
i745:     eor.b %d5, (%a2)+
i746:     eor.b %d5, -(%a2)
i747:     eor.b %d5, 0x20(%a2)
i748:     eor.b %d5, 6(%a2,%d3.w)
i749:     eor.b %d5, 0x7FF0.w
i750:     eor.b %d5, 0xFF8010.l
i751:     eor.w %d5, (%a2)
i752:     eor.w %d5, (%a2)+
i753:     eor.w %d5, -(%a2)
i754:     eor.w %d5, 0x20(%a2)
i755:     eor.w %d5, 6(%a2,%d3.w)
i756:     eor.w %d5, 0x7FF0.w
i757:     eor.w %d5, 0xFF8010.l
i758:     eor.l %d5, (%a2)
i759:     eor.l %d5, (%a2)+
i760:     eor.l %d5, -(%a2)
i761:     eor.l %d5, 0x20(%a2)
i762:     eor.l %d5, 6(%a2,%d3.w)
i763:     eor.l %d5, 0x7FF0.w
i764:     eor.l %d5, 0xFF8010.l
i765:     adda.w %d1, %a5
i766:     adda.w %a1, %a5
i767:     adda.w (%a1), %a5
i768:     adda.w (%a1)+, %a5
i769:     adda.w -(%a1), %a5
i770:     adda.w 0x10(%a1), %a5
i771:     adda.w -2(%a1,%d2.w), %a5
i772:     adda.w 4(%a1,%a3.l), %a5
i773:     adda.w 0x1234.w, %a5
i774:     adda.w 0xFF8000.l, %a5
i775:     adda.w (0x10,%pc), %a5
i776:     adda.w (-8,%pc,%d1.w), %a5
i777:     adda.w #0x8000, %a5
i778:     adda.l %d1, %a5
i779:     adda.l %a1, %a5
i780:     adda.l (%a1), %a5
i781:     adda.l (%a1)+, %a5
i782:     adda.l -(%a1), %a5
i783:     adda.l 0x10(%a1), %a5
i784:     adda.l -2(%a1,%d2.w), %a5
i785:     adda.l 4(%a1,%a3.l), %a5
i786:     adda.l 0x1234.w, %a5
i787:     adda.l 0xFF8000.l, %a5
i788:     adda.l (0x10,%pc), %a5
i789:     adda.l (-8,%pc,%d1.w), %a5
i790:     adda.l #0x10000, %a5
i791:     suba.w %d1, %a5
i792:     suba.w %a1, %a5
i793:     suba.w (%a1), %a5
i794:     suba.w (%a1)+, %a5
i795:     suba.w -(%a1), %a5
i796:     suba.w 0x10(%a1), %a5
i797:     suba.w -2(%a1,%d2.w), %a5
i798:     suba.w 4(%a1,%a3.l), %a5
i799:     suba.w 0x1234.w, %a5
i800:     suba.w 0xFF8000.l, %a5
i801:     suba.w (0x10,%pc), %a5
i802:     suba.w (-8,%pc,%d1.w), %a5
i803:     suba.w #0x8000, %a5
i804:     suba.l %d1, %a5
i805:     suba.l %a1, %a5
i806:     suba.l (%a1), %a5
i807:     suba.l (%a1)+, %a5
i808:     suba.l -(%a1), %a5
i809:     suba.l 0x10(%a1), %a5
i810:     suba.l -2(%a1,%d2.w), %a5
i811:     suba.l 4(%a1,%a3.l), %a5
i812:     suba.l 0x1234.w, %a5
i813:     suba.l 0xFF8000.l, %a5
i814:     suba.l (0x10,%pc), %a5
i815:     suba.l (-8,%pc,%d1.w), %a5
i816:     suba.l #0x10000, %a5
i817:     cmpa.w %d1, %a5
i818:     cmpa.w %a1, %a5
i819:     cmpa.w (%a1), %a5
i820:     cmpa.w (%a1)+, %a5
i821:     cmpa.w -(%a1), %a5
i822:     cmpa.w 0x10(%a1), %a5
i823:     cmpa.w -2(%a1,%d2.w), %a5
i824:     cmpa.w 4(%a1,%a3.l), %a5
i825:     cmpa.w 0x1234.w, %a5
i826:     cmpa.w 0xFF8000.l, %a5
i827:     cmpa.w (0x10,%pc), %a5
i828:     cmpa.w (-8,%pc,%d1.w), %a5
i829:     cmpa.w #0x8000, %a5
i830:     cmpa.l %d1, %a5
i831:     cmpa.l %a1, %a5
i832:     cmpa.l (%a1), %a5
i833:     cmpa.l (%a1)+, %a5
i834:     cmpa.l -(%a1), %a5
i835:     cmpa.l 0x10(%a1), %a5
i836:     cmpa.l -2(%a1,%d2.w), %a5
i837:     cmpa.l 4(%a1,%a3.l), %a5
i838:     cmpa.l 0x1234.w, %a5
i839:     cmpa.l 0xFF8000.l, %a5
i840:     cmpa.l (0x10,%pc), %a5
i841:     cmpa.l (-8,%pc,%d1.w), %a5
i842:     cmpa.l #0x10000, %a5
i843:     addq.b #8, %d0
i844:     addq.b #8, (%a2)
i845:     addq.b #8, (%a2)+
i846:     addq.b #8, -(%a2)
i847:     addq.b #8, 0x20(%a2)
i848:     addq.b #8, 6(%a2,%d3.w)
i849:     addq.b #8, 0x7FF0.w
i850:     addq.b #8, 0xFF8010.l
i851:     addq.w #8, %d0
i852:     addq.w #8, (%a2)
i853:     addq.w #8, (%a2)+
i854:     addq.w #8, -(%a2)
i855:     addq.w #8, 0x20(%a2)
i856:     addq.w #8, 6(%a2,%d3.w)
i857:     addq.w #8, 0x7FF0.w
i858:     addq.w #8, 0xFF8010.l
i859:     addq.l #8, %d0
i860:     addq.l #8, (%a2)
i861:     addq.l #8, (%a2)+
i862:     addq.l #8, -(%a2)
i863:     addq.l #8, 0x20(%a2)
i864:     addq.l #8, 6(%a2,%d3.w)
i865:     addq.l #8, 0x7FF0.w
i866:     addq.l #8, 0xFF8010.l
i867:     addq.w #3, %a0
i868:     addq.l #1, %a0
i869:     subq.b #8, %d0
i870:     subq.b #8, (%a2)
i871:     subq.b #8, (%a2)+
i872:     subq.b #8, -(%a2)
i873:     subq.b #8, 0x20(%a2)
i874:     subq.b #8, 6(%a2,%d3.w)
i875:     subq.b #8, 0x7FF0.w
i876:     subq.b #8, 0xFF8010.l
i877:     subq.w #8, %d0
i878:     subq.w #8, (%a2)
i879:     subq.w #8, (%a2)+
i880:     subq.w #8, -(%a2)
i881:     subq.w #8, 0x20(%a2)
i882:     subq.w #8, 6(%a2,%d3.w)
i883:     subq.w #8, 0x7FF0.w
i884:     subq.w #8, 0xFF8010.l
i885:     subq.l #8, %d0
i886:     subq.l #8, (%a2)
i887:     subq.l #8, (%a2)+
i888:     subq.l #8, -(%a2)
i889:     subq.l #8, 0x20(%a2)
i890:     subq.l #8, 6(%a2,%d3.w)
i891:     subq.l #8, 0x7FF0.w
i892:     subq.l #8, 0xFF8010.l
i893:     subq.w #3, %a0
i894:     subq.l #1, %a0
i895:     negx.b %d0
i896:     negx.b (%a2)
i897:     negx.b (%a2)+
i898:     negx.b -(%a2)
i899:     negx.b 0x20(%a2)
i900:     negx.b 6(%a2,%d3.w)
i901:     negx.b 0x7FF0.w
i902:     negx.b 0xFF8010.l
i903:     negx.w %d0
i904:     negx.w (%a2)
i905:     negx.w (%a2)+
i906:     negx.w -(%a2)
i907:     negx.w 0x20(%a2)
i908:     negx.w 6(%a2,%d3.w)
i909:     negx.w 0x7FF0.w
i910:     negx.w 0xFF8010.l
i911:     negx.l %d0
i912:     negx.l (%a2)
i913:     negx.l (%a2)+
i914:     negx.l -(%a2)
i915:     negx.l 0x20(%a2)
i916:     negx.l 6(%a2,%d3.w)
i917:     negx.l 0x7FF0.w
i918:     negx.l 0xFF8010.l
i919:     clr.b %d0
i920:     clr.b (%a2)
i921:     clr.b (%a2)+
i922:     clr.b -(%a2)
i923:     clr.b 0x20(%a2)
i924:     clr.b 6(%a2,%d3.w)
i925:     clr.b 0x7FF0.w
i926:     clr.b 0xFF8010.l
i927:     clr.w %d0
i928:     clr.w (%a2)
i929:     clr.w (%a2)+
i930:     clr.w -(%a2)
i931:     clr.w 0x20(%a2)
i932:     clr.w 6(%a2,%d3.w)
i933:     clr.w 0x7FF0.w
i934:     clr.w 0xFF8010.l
i935:     clr.l %d0
i936:     clr.l (%a2)
i937:     clr.l (%a2)+
i938:     clr.l -(%a2)
i939:     clr.l 0x20(%a2)
i940:     clr.l 6(%a2,%d3.w)
i941:     clr.l 0x7FF0.w
i942:     clr.l 0xFF8010.l
i943:     neg.b %d0
i944:     neg.b (%a2)
i945:     neg.b (%a2)+
i946:     neg.b -(%a2)
i947:     neg.b 0x20(%a2)
i948:     neg.b 6(%a2,%d3.w)
i949:     neg.b 0x7FF0.w
i950:     neg.b 0xFF8010.l
i951:     neg.w %d0
i952:     neg.w (%a2)
i953:     neg.w (%a2)+
i954:     neg.w -(%a2)
i955:     neg.w 0x20(%a2)
i956:     neg.w 6(%a2,%d3.w)
i957:     neg.w 0x7FF0.w
i958:     neg.w 0xFF8010.l
i959:     neg.l %d0
i960:     neg.l (%a2)
i961:     neg.l (%a2)+
i962:     neg.l -(%a2)
i963:     neg.l 0x20(%a2)
i964:     neg.l 6(%a2,%d3.w)
i965:     neg.l 0x7FF0.w
i966:     neg.l 0xFF8010.l
i967:     not.b %d0
i968:     not.b (%a2)
i969:     not.b (%a2)+
i970:     not.b -(%a2)
i971:     not.b 0x20(%a2)
i972:     not.b 6(%a2,%d3.w)
i973:     not.b 0x7FF0.w
i974:     not.b 0xFF8010.l
i975:     not.w %d0
i976:     not.w (%a2)
i977:     not.w (%a2)+
i978:     not.w -(%a2)
i979:     not.w 0x20(%a2)
i980:     not.w 6(%a2,%d3.w)
i981:     not.w 0x7FF0.w
i982:     not.w 0xFF8010.l
i983:     not.l %d0
i984:     not.l (%a2)
i985:     not.l (%a2)+
i986:     not.l -(%a2)
i987:     not.l 0x20(%a2)
i988:     not.l 6(%a2,%d3.w)
i989:     not.l 0x7FF0.w
i990:     not.l 0xFF8010.l
i991:     tst.b %d0
i992:     tst.b (%a2)
i993:     tst.b (%a2)+
i994:     tst.b -(%a2)
i995:     tst.b 0x20(%a2)
i996:     tst.b 6(%a2,%d3.w)
i997:     tst.b 0x7FF0.w
i998:     tst.b 0xFF8010.l
i999:     tst.w %d0
i1000:     tst.w (%a2)
i1001:     tst.w (%a2)+
i1002:     tst.w -(%a2)
i1003:     tst.w 0x20(%a2)
i1004:     tst.w 6(%a2,%d3.w)
i1005:     tst.w 0x7FF0.w
i1006:     tst.w 0xFF8010.l
i1007:     tst.l %d0
i1008:     tst.l (%a2)
i1009:     tst.l (%a2)+
i1010:     tst.l -(%a2)
i1011:     tst.l 0x20(%a2)
i1012:     tst.l 6(%a2,%d3.w)
i1013:     tst.l 0x7FF0.w
i1014:     tst.l 0xFF8010.l
i1015:     btst #3, %d0
i1016:     btst %d1, %d0
i1017:     btst #3, (%a2)
i1018:     btst %d1, (%a2)
i1019:     btst #3, (%a2)+
i1020:     btst %d1, (%a2)+
i1021:     btst #3, -(%a2)
i1022:     btst %d1, -(%a2)
i1023:     btst #3, 0x20(%a2)
i1024:     btst %d1, 0x20(%a2)
i1025:     btst #3, 6(%a2,%d3.w)
i1026:     btst %d1, 6(%a2,%d3.w)
i1027:     btst #3, 0x7FF0.w
i1028:     btst %d1, 0x7FF0.w
i1029:     btst #3, 0xFF8010.l
i1030:     btst %d1, 0xFF8010.l
i1031:     bchg #3, %d0
i1032:     bchg %d1, %d0
i1033:     bchg #3, (%a2)
i1034:     bchg %d1, (%a2)
i1035:     bchg #3, (%a2)+
i1036:     bchg %d1, (%a2)+
i1037:     bchg #3, -(%a2)
i1038:     bchg %d1, -(%a2)
i1039:     bchg #3, 0x20(%a2)
i1040:     bchg %d1, 0x20(%a2)
i1041:     bchg #3, 6(%a2,%d3.w)
i1042:     bchg %d1, 6(%a2,%d3.w)
i1043:     bchg #3, 0x7FF0.w
i1044:     bchg %d1, 0x7FF0.w
i1045:     bchg #3, 0xFF8010.l
i1046:     bchg %d1, 0xFF8010.l
i1047:     bclr #3, %d0
i1048:     bclr %d1, %d0
i1049:     bclr #3, (%a2)
i1050:     bclr %d1, (%a2)
i1051:     bclr #3, (%a2)+
i1052:     bclr %d1, (%a2)+
i1053:     bclr #3, -(%a2)
i1054:     bclr %d1, -(%a2)
i1055:     bclr #3, 0x20(%a2)
i1056:     bclr %d1, 0x20(%a2)
i1057:     bclr #3, 6(%a2,%d3.w)
i1058:     bclr %d1, 6(%a2,%d3.w)
i1059:     bclr #3, 0x7FF0.w
i1060:     bclr %d1, 0x7FF0.w
i1061:     bclr #3, 0xFF8010.l
i1062:     bclr %d1, 0xFF8010.l
i1063:     bset #3, %d0
i1064:     bset %d1, %d0
i1065:     bset #3, (%a2)
i1066:     bset %d1, (%a2)
i1067:     bset #3, (%a2)+
i1068:     bset %d1, (%a2)+
i1069:     bset #3, -(%a2)
i1070:     bset %d1, -(%a2)
i1071:     bset #3, 0x20(%a2)
i1072:     bset %d1, 0x20(%a2)
i1073:     bset #3, 6(%a2,%d3.w)
i1074:     bset %d1, 6(%a2,%d3.w)
i1075:     bset #3, 0x7FF0.w
i1076:     bset %d1, 0x7FF0.w
i1077:     bset #3, 0xFF8010.l
i1078:     bset %d1, 0xFF8010.l
i1079:     btst #1, (0x10,%pc)
i1080:     btst %d1, (2,%pc,%d2.w)
i1081:     btst %d1, #0x55
i1082:     asl.b #8, %d0
i1083:     asl.b %d1, %d0
i1084:     asl.w #8, %d0
i1085:     asl.w %d1, %d0
i1086:     asl.l #8, %d0
i1087:     asl.l %d1, %d0
i1088:     asl.w (%a2)
i1089:     asl.w (%a2)+
i1090:     asl.w -(%a2)
i1091:     asl.w 0x20(%a2)
i1092:     asl.w 6(%a2,%d3.w)
i1093:     asl.w 0x7FF0.w
i1094:     asl.w 0xFF8010.l
i1095:     asr.b #8, %d0
i1096:     asr.b %d1, %d0
i1097:     asr.w #8, %d0
i1098:     asr.w %d1, %d0
i1099:     asr.l #8, %d0
i1100:     asr.l %d1, %d0
i1101:     asr.w (%a2)
i1102:     asr.w (%a2)+
i1103:     asr.w -(%a2)
i1104:     asr.w 0x20(%a2)
i1105:     asr.w 6(%a2,%d3.w)
i1106:     asr.w 0x7FF0.w
i1107:     asr.w 0xFF8010.l
i1108:     lsl.b #8, %d0
i1109:     lsl.b %d1, %d0
i1110:     lsl.w #8, %d0
i1111:     lsl.w %d1, %d0
i1112:     lsl.l #8, %d0
i1113:     lsl.l %d1, %d0
i1114:     lsl.w (%a2)
i1115:     lsl.w (%a2)+
i1116:     lsl.w -(%a2)
i1117:     lsl.w 0x20(%a2)
i1118:     lsl.w 6(%a2,%d3.w)
i1119:     lsl.w 0x7FF0.w
i1120:     lsl.w 0xFF8010.l
i1121:     lsr.b #8, %d0
i1122:     lsr.b %d1, %d0
i1123:     lsr.w #8, %d0
i1124:     lsr.w %d1, %d0
i1125:     lsr.l #8, %d0
i1126:     lsr.l %d1, %d0
i1127:     lsr.w (%a2)
i1128:     lsr.w (%a2)+
i1129:     lsr.w -(%a2)
i1130:     lsr.w 0x20(%a2)
i1131:     lsr.w 6(%a2,%d3.w)
i1132:     lsr.w 0x7FF0.w
i1133:     lsr.w 0xFF8010.l
i1134:     rol.b #8, %d0
i1135:     rol.b %d1, %d0
i1136:     rol.w #8, %d0
i1137:     rol.w %d1, %d0
i1138:     rol.l #8, %d0
i1139:     rol.l %d1, %d0
i1140:     rol.w (%a2)
i1141:     rol.w (%a2)+
i1142:     rol.w -(%a2)
i1143:     rol.w 0x20(%a2)
i1144:     rol.w 6(%a2,%d3.w)
i1145:     rol.w 0x7FF0.w
i1146:     rol.w 0xFF8010.l
i1147:     ror.b #8, %d0
i1148:     ror.b %d1, %d0
i1149:     ror.w #8, %d0
i1150:     ror.w %d1, %d0
i1151:     ror.l #8, %d0
i1152:     ror.l %d1, %d0
i1153:     ror.w (%a2)
i1154:     ror.w (%a2)+
i1155:     ror.w -(%a2)
i1156:     ror.w 0x20(%a2)
i1157:     ror.w 6(%a2,%d3.w)
i1158:     ror.w 0x7FF0.w
i1159:     ror.w 0xFF8010.l
i1160:     roxl.b #8, %d0
i1161:     roxl.b %d1, %d0
i1162:     roxl.w #8, %d0
i1163:     roxl.w %d1, %d0
i1164:     roxl.l #8, %d0
i1165:     roxl.l %d1, %d0
i1166:     roxl.w (%a2)
i1167:     roxl.w (%a2)+
i1168:     roxl.w -(%a2)
i1169:     roxl.w 0x20(%a2)
i1170:     roxl.w 6(%a2,%d3.w)
i1171:     roxl.w 0x7FF0.w
i1172:     roxl.w 0xFF8010.l
i1173:     roxr.b #8, %d0
i1174:     roxr.b %d1, %d0
i1175:     roxr.w #8, %d0
i1176:     roxr.w %d1, %d0
i1177:     roxr.l #8, %d0
i1178:     roxr.l %d1, %d0
i1179:     roxr.w (%a2)
i1180:     roxr.w (%a2)+
i1181:     roxr.w -(%a2)
i1182:     roxr.w 0x20(%a2)
i1183:     roxr.w 6(%a2,%d3.w)
i1184:     roxr.w 0x7FF0.w
i1185:     roxr.w 0xFF8010.l
i1186:     jmp (%a0)
i1187:     jmp 0x10(%a0)
i1188:     jmp 2(%a0,%d0.w)
i1189:     jmp 0x1234.w
i1190:     jmp 0x12345.l
i1191:     jmp (0x40,%pc)
i1192:     jmp (6,%pc,%d0.l)
i1193:     jsr (%a0)
i1194:     jsr 0x10(%a0)
i1195:     jsr 2(%a0,%d0.w)
i1196:     jsr 0x1234.w
i1197:     jsr 0x12345.l
i1198:     jsr (0x40,%pc)
i1199:     jsr (6,%pc,%d0.l)
i1200:     pea (%a0)
i1201:     pea 0x10(%a0)
i1202:     pea 2(%a0,%d0.w)
i1203:     pea 0x1234.w
i1204:     pea 0x12345.l
i1205:     pea (0x40,%pc)
i1206:     pea (6,%pc,%d0.l)
i1207:     lea (%a0), %a3
i1208:     lea 0x10(%a0), %a3
i1209:     lea 2(%a0,%d0.w), %a3
i1210:     lea 0x1234.w, %a3
i1211:     lea 0x12345.l, %a3
i1212:     lea (0x40,%pc), %a3
i1213:     lea (6,%pc,%d0.l), %a3
i1214:     movem.w (%a0), %d0-%d3/%a2
i1215:     movem.w 0x10(%a0), %d0-%d3/%a2
i1216:     movem.w 2(%a0,%d0.w), %d0-%d3/%a2
i1217:     movem.w 0x1234.w, %d0-%d3/%a2
i1218:     movem.w 0x12345.l, %d0-%d3/%a2
i1219:     movem.w (0x40,%pc), %d0-%d3/%a2
i1220:     movem.w (6,%pc,%d0.l), %d0-%d3/%a2
i1221:     movem.w (%a0)+, %d0-%d3/%a2
i1222:     movem.w %d0-%d7/%a0-%a6, (%a0)
i1223:     movem.w %d0-%d7/%a0-%a6, -(%a7)
i1224:     movem.w %d0-%d7/%a0-%a6, 0x10(%a0)
i1225:     movem.w %d0-%d7/%a0-%a6, 2(%a0,%d0.w)
i1226:     movem.w %d0-%d7/%a0-%a6, 0x1234.w
i1227:     movem.w %d0-%d7/%a0-%a6, 0x12345.l
i1228:     movem.l (%a0), %d0-%d3/%a2
i1229:     movem.l 0x10(%a0), %d0-%d3/%a2
i1230:     movem.l 2(%a0,%d0.w), %d0-%d3/%a2
i1231:     movem.l 0x1234.w, %d0-%d3/%a2
i1232:     movem.l 0x12345.l, %d0-%d3/%a2
i1233:     movem.l (0x40,%pc), %d0-%d3/%a2
i1234:     movem.l (6,%pc,%d0.l), %d0-%d3/%a2
i1235:     movem.l (%a0)+, %d0-%d3/%a2
i1236:     movem.l %d0-%d7/%a0-%a6, (%a0)
i1237:     movem.l %d0-%d7/%a0-%a6, -(%a7)
i1238:     movem.l %d0-%d7/%a0-%a6, 0x10(%a0)
i1239:     movem.l %d0-%d7/%a0-%a6, 2(%a0,%d0.w)
i1240:     movem.l %d0-%d7/%a0-%a6, 0x1234.w
i1241:     movem.l %d0-%d7/%a0-%a6, 0x12345.l
i1242:     bhi.s .+0x20
i1243:     bhi.w .+0x400
i1244:     dbhi %d3, .-0x100
i1245:     shi 0x10(%a0)
i1246:     bls.s .+0x20
i1247:     bls.w .+0x400
i1248:     dbls %d3, .-0x100
i1249:     sls 0x10(%a0)
i1250:     bcc.s .+0x20
i1251:     bcc.w .+0x400
i1252:     dbcc %d3, .-0x100
i1253:     scc 0x10(%a0)
i1254:     bcs.s .+0x20
i1255:     bcs.w .+0x400
i1256:     dbcs %d3, .-0x100
i1257:     scs 0x10(%a0)
i1258:     bne.s .+0x20
i1259:     bne.w .+0x400
i1260:     dbne %d3, .-0x100
i1261:     sne 0x10(%a0)
i1262:     beq.s .+0x20
i1263:     beq.w .+0x400
i1264:     dbeq %d3, .-0x100
i1265:     seq 0x10(%a0)
i1266:     bvc.s .+0x20
i1267:     bvc.w .+0x400
i1268:     dbvc %d3, .-0x100
i1269:     svc 0x10(%a0)
i1270:     bvs.s .+0x20
i1271:     bvs.w .+0x400
i1272:     dbvs %d3, .-0x100
i1273:     svs 0x10(%a0)
i1274:     bpl.s .+0x20
i1275:     bpl.w .+0x400
i1276:     dbpl %d3, .-0x100
i1277:     spl 0x10(%a0)
i1278:     bmi.s .+0x20
i1279:     bmi.w .+0x400
i1280:     dbmi %d3, .-0x100
i1281:     smi 0x10(%a0)
i1282:     bge.s .+0x20
i1283:     bge.w .+0x400
i1284:     dbge %d3, .-0x100
i1285:     sge 0x10(%a0)
i1286:     blt.s .+0x20
i1287:     blt.w .+0x400
i1288:     dblt %d3, .-0x100
i1289:     slt 0x10(%a0)
i1290:     bgt.s .+0x20
i1291:     bgt.w .+0x400
i1292:     dbgt %d3, .-0x100
i1293:     sgt 0x10(%a0)
i1294:     ble.s .+0x20
i1295:     ble.w .+0x400
i1296:     dble %d3, .-0x100
i1297:     sle 0x10(%a0)
i1298:     bra.s .+4
i1299:     bra.w .-0x20
i1300:     bsr.s .+0x7E
i1301:     bsr.w .+0x2000
i1302:     dbra %d0, .
i1303:     st %d0
i1304:     sf 0xFF8000.l
i1305:     moveq #-1, %d7
i1306:     moveq #0x7F, %d0
i1307:     mulu.w %d1, %d2
i1308:     mulu.w (%a1), %d2
i1309:     mulu.w 0x10(%a1), %d2
i1310:     mulu.w 0xFF8000.l, %d2
i1311:     mulu.w #0x1234, %d2
i1312:     mulu.w (0x10,%pc), %d2
i1313:     muls.w %d1, %d2
i1314:     muls.w (%a1), %d2
i1315:     muls.w 0x10(%a1), %d2
i1316:     muls.w 0xFF8000.l, %d2
i1317:     muls.w #0x1234, %d2
i1318:     muls.w (0x10,%pc), %d2
i1319:     divu.w %d1, %d2
i1320:     divu.w (%a1), %d2
i1321:     divu.w 0x10(%a1), %d2
i1322:     divu.w 0xFF8000.l, %d2
i1323:     divu.w #0x1234, %d2
i1324:     divu.w (0x10,%pc), %d2
i1325:     divs.w %d1, %d2
i1326:     divs.w (%a1), %d2
i1327:     divs.w 0x10(%a1), %d2
i1328:     divs.w 0xFF8000.l, %d2
i1329:     divs.w #0x1234, %d2
i1330:     divs.w (0x10,%pc), %d2
i1331:     abcd %d1, %d2
i1332:     abcd -(%a1), -(%a2)
i1333:     sbcd %d1, %d2
i1334:     sbcd -(%a1), -(%a2)
i1335:     nbcd %d0
i1336:     nbcd 0x10(%a0)
i1337:     nbcd 0xFF8000.l
i1338:     addx.b %d1, %d2
i1339:     addx.w -(%a1), -(%a2)
i1340:     addx.l %d1, %d2
i1341:     subx.b -(%a1), -(%a2)
i1342:     subx.w %d1, %d2
i1343:     subx.l -(%a1), -(%a2)
i1344:     cmpm.b (%a1)+, (%a2)+
i1345:     cmpm.w (%a1)+, (%a2)+
i1346:     cmpm.l (%a1)+, (%a2)+
i1347:     exg %d1, %d2
i1348:     exg %a1, %a2
i1349:     exg %d1, %a2
i1350:     link %a6, #-16
i1351:     unlk %a6
i1352:     swap %d4
i1353:     ext.w %d4
i1354:     ext.l %d4
i1355:     move.w %sr, %d0
i1356:     move.w %sr, 0xFF8000.l
i1357:     move.w %d0, %sr
i1358:     move.w #0x2700, %sr
i1359:     move.w %d0, %ccr
i1360:     move.w #0x1F, %ccr
i1361:     move.w 0x10(%a0), %ccr
i1362:     move.l %a0, %usp
i1363:     move.l %usp, %a1
i1364:     ori.b #0x1F, %ccr
i1365:     andi.b #0xE0, %ccr
i1366:     eori.b #1, %ccr
i1367:     ori.w #0x0700, %sr
i1368:     andi.w #0xF8FF, %sr
i1369:     eori.w #0x2000, %sr
i1370:     tas %d0
i1371:     tas (%a0)
i1372:     tas 0xFF8000.l
i1373:     chk.w %d1, %d0
i1374:     chk.w #100, %d0
i1375:     movep.w 4(%a0), %d1
i1376:     movep.l %d1, 8(%a0)
i1377:     stop #0x2700
i1378:     trap #15
i1379:     trapv
i1380:     reset
i1381:     illegal
i1382:     nop
i1383:     rts
i1384:     rte
i1385:     rtr
i1386:
        .even
data:   .word   0
        .org    0xF000
table:  .long   1386
        .long   i0
        .long   i1
        .long   i2
        .long   i3
        .long   i4
        .long   i5
        .long   i6
        .long   i7
        .long   i8
        .long   i9
        .long   i10
        .long   i11
        .long   i12
        .long   i13
        .long   i14
        .long   i15
        .long   i16
        .long   i17
        .long   i18
        .long   i19
        .long   i20
        .long   i21
        .long   i22
        .long   i23
        .long   i24
        .long   i25
        .long   i26
        .long   i27
        .long   i28
        .long   i29
        .long   i30
        .long   i31
        .long   i32
        .long   i33
        .long   i34
        .long   i35
        .long   i36
        .long   i37
        .long   i38
        .long   i39
        .long   i40
        .long   i41
        .long   i42
        .long   i43
        .long   i44
        .long   i45
        .long   i46
        .long   i47
        .long   i48
        .long   i49
        .long   i50
        .long   i51
        .long   i52
        .long   i53
        .long   i54
        .long   i55
        .long   i56
        .long   i57
        .long   i58
        .long   i59
        .long   i60
        .long   i61
        .long   i62
        .long   i63
        .long   i64
        .long   i65
        .long   i66
        .long   i67
        .long   i68
        .long   i69
        .long   i70
        .long   i71
        .long   i72
        .long   i73
        .long   i74
        .long   i75
        .long   i76
        .long   i77
        .long   i78
        .long   i79
        .long   i80
        .long   i81
        .long   i82
        .long   i83
        .long   i84
        .long   i85
        .long   i86
        .long   i87
        .long   i88
        .long   i89
        .long   i90
        .long   i91
        .long   i92
        .long   i93
        .long   i94
        .long   i95
        .long   i96
        .long   i97
        .long   i98
        .long   i99
        .long   i100
        .long   i101
        .long   i102
        .long   i103
        .long   i104
        .long   i105
        .long   i106
        .long   i107
        .long   i108
        .long   i109
        .long   i110
        .long   i111
        .long   i112
        .long   i113
        .long   i114
        .long   i115
        .long   i116
        .long   i117
        .long   i118
        .long   i119
        .long   i120
        .long   i121
        .long   i122
        .long   i123
        .long   i124
        .long   i125
        .long   i126
        .long   i127
        .long   i128
        .long   i129
        .long   i130
        .long   i131
        .long   i132
        .long   i133
        .long   i134
        .long   i135
        .long   i136
        .long   i137
        .long   i138
        .long   i139
        .long   i140
        .long   i141
        .long   i142
        .long   i143
        .long   i144
        .long   i145
        .long   i146
        .long   i147
        .long   i148
        .long   i149
        .long   i150
        .long   i151
        .long   i152
        .long   i153
        .long   i154
        .long   i155
        .long   i156
        .long   i157
        .long   i158
        .long   i159
        .long   i160
        .long   i161
        .long   i162
        .long   i163
        .long   i164
        .long   i165
        .long   i166
        .long   i167
        .long   i168
        .long   i169
        .long   i170
        .long   i171
        .long   i172
        .long   i173
        .long   i174
        .long   i175
        .long   i176
        .long   i177
        .long   i178
        .long   i179
        .long   i180
        .long   i181
        .long   i182
        .long   i183
        .long   i184
        .long   i185
        .long   i186
        .long   i187
        .long   i188
        .long   i189
        .long   i190
        .long   i191
        .long   i192
        .long   i193
        .long   i194
        .long   i195
        .long   i196
        .long   i197
        .long   i198
        .long   i199
        .long   i200
        .long   i201
        .long   i202
        .long   i203
        .long   i204
        .long   i205
        .long   i206
        .long   i207
        .long   i208
        .long   i209
        .long   i210
        .long   i211
        .long   i212
        .long   i213
        .long   i214
        .long   i215
        .long   i216
        .long   i217
        .long   i218
        .long   i219
        .long   i220
        .long   i221
        .long   i222
        .long   i223
        .long   i224
        .long   i225
        .long   i226
        .long   i227
        .long   i228
        .long   i229
        .long   i230
        .long   i231
        .long   i232
        .long   i233
        .long   i234
        .long   i235
        .long   i236
        .long   i237
        .long   i238
        .long   i239
        .long   i240
        .long   i241
        .long   i242
        .long   i243
        .long   i244
        .long   i245
        .long   i246
        .long   i247
        .long   i248
        .long   i249
        .long   i250
        .long   i251
        .long   i252
        .long   i253
        .long   i254
        .long   i255
        .long   i256
        .long   i257
        .long   i258
        .long   i259
        .long   i260
        .long   i261
        .long   i262
        .long   i263
        .long   i264
        .long   i265
        .long   i266
        .long   i267
        .long   i268
        .long   i269
        .long   i270
        .long   i271
        .long   i272
        .long   i273
        .long   i274
        .long   i275
        .long   i276
        .long   i277
        .long   i278
        .long   i279
        .long   i280
        .long   i281
        .long   i282
        .long   i283
        .long   i284
        .long   i285
        .long   i286
        .long   i287
        .long   i288
        .long   i289
        .long   i290
        .long   i291
        .long   i292
        .long   i293
        .long   i294
        .long   i295
        .long   i296
        .long   i297
        .long   i298
        .long   i299
        .long   i300
        .long   i301
        .long   i302
        .long   i303
        .long   i304
        .long   i305
        .long   i306
        .long   i307
        .long   i308
        .long   i309
        .long   i310
        .long   i311
        .long   i312
        .long   i313
        .long   i314
        .long   i315
        .long   i316
        .long   i317
        .long   i318
        .long   i319
        .long   i320
        .long   i321
        .long   i322
        .long   i323
        .long   i324
        .long   i325
        .long   i326
        .long   i327
        .long   i328
        .long   i329
        .long   i330
        .long   i331
        .long   i332
        .long   i333
        .long   i334
        .long   i335
        .long   i336
        .long   i337
        .long   i338
        .long   i339
        .long   i340
        .long   i341
        .long   i342
        .long   i343
        .long   i344
        .long   i345
        .long   i346
        .long   i347
        .long   i348
        .long   i349
        .long   i350
        .long   i351
        .long   i352
        .long   i353
        .long   i354
        .long   i355
        .long   i356
        .long   i357
        .long   i358
        .long   i359
        .long   i360
        .long   i361
        .long   i362
        .long   i363
        .long   i364
        .long   i365
        .long   i366
        .long   i367
        .long   i368
        .long   i369
        .long   i370
        .long   i371
        .long   i372
        .long   i373
        .long   i374
        .long   i375
        .long   i376
        .long   i377
        .long   i378
        .long   i379
        .long   i380
        .long   i381
        .long   i382
        .long   i383
        .long   i384
        .long   i385
        .long   i386
        .long   i387
        .long   i388
        .long   i389
        .long   i390
        .long   i391
        .long   i392
        .long   i393
        .long   i394
        .long   i395
        .long   i396
        .long   i397
        .long   i398
        .long   i399
        .long   i400
        .long   i401
        .long   i402
        .long   i403
        .long   i404
        .long   i405
        .long   i406
        .long   i407
        .long   i408
        .long   i409
        .long   i410
        .long   i411
        .long   i412
        .long   i413
        .long   i414
        .long   i415
        .long   i416
        .long   i417
        .long   i418
        .long   i419
        .long   i420
        .long   i421
        .long   i422
        .long   i423
        .long   i424
        .long   i425
        .long   i426
        .long   i427
        .long   i428
        .long   i429
        .long   i430
        .long   i431
        .long   i432
        .long   i433
        .long   i434
        .long   i435
        .long   i436
        .long   i437
        .long   i438
        .long   i439
        .long   i440
        .long   i441
        .long   i442
        .long   i443
        .long   i444
        .long   i445
        .long   i446
        .long   i447
        .long   i448
        .long   i449
        .long   i450
        .long   i451
        .long   i452
        .long   i453
        .long   i454
        .long   i455
        .long   i456
        .long   i457
        .long   i458
        .long   i459
        .long   i460
        .long   i461
        .long   i462
        .long   i463
        .long   i464
        .long   i465
        .long   i466
        .long   i467
        .long   i468
        .long   i469
        .long   i470
        .long   i471
        .long   i472
        .long   i473
        .long   i474
        .long   i475
        .long   i476
        .long   i477
        .long   i478
        .long   i479
        .long   i480
        .long   i481
        .long   i482
        .long   i483
        .long   i484
        .long   i485
        .long   i486
        .long   i487
        .long   i488
        .long   i489
        .long   i490
        .long   i491
        .long   i492
        .long   i493
        .long   i494
        .long   i495
        .long   i496
        .long   i497
        .long   i498
        .long   i499
        .long   i500
        .long   i501
        .long   i502
        .long   i503
        .long   i504
        .long   i505
        .long   i506
        .long   i507
        .long   i508
        .long   i509
        .long   i510
        .long   i511
        .long   i512
        .long   i513
        .long   i514
        .long   i515
        .long   i516
        .long   i517
        .long   i518
        .long   i519
        .long   i520
        .long   i521
        .long   i522
        .long   i523
        .long   i524
        .long   i525
        .long   i526
        .long   i527
        .long   i528
        .long   i529
        .long   i530
        .long   i531
        .long   i532
        .long   i533
        .long   i534
        .long   i535
        .long   i536
        .long   i537
        .long   i538
        .long   i539
        .long   i540
        .long   i541
        .long   i542
        .long   i543
        .long   i544
        .long   i545
        .long   i546
        .long   i547
        .long   i548
        .long   i549
        .long   i550
        .long   i551
        .long   i552
        .long   i553
        .long   i554
        .long   i555
        .long   i556
        .long   i557
        .long   i558
        .long   i559
        .long   i560
        .long   i561
        .long   i562
        .long   i563
        .long   i564
        .long   i565
        .long   i566
        .long   i567
        .long   i568
        .long   i569
        .long   i570
        .long   i571
        .long   i572
        .long   i573
        .long   i574
        .long   i575
        .long   i576
        .long   i577
        .long   i578
        .long   i579
        .long   i580
        .long   i581
        .long   i582
        .long   i583
        .long   i584
        .long   i585
        .long   i586
        .long   i587
        .long   i588
        .long   i589
        .long   i590
        .long   i591
        .long   i592
        .long   i593
        .long   i594
        .long   i595
        .long   i596
        .long   i597
        .long   i598
        .long   i599
        .long   i600
        .long   i601
        .long   i602
        .long   i603
        .long   i604
        .long   i605
        .long   i606
        .long   i607
        .long   i608
        .long   i609
        .long   i610
        .long   i611
        .long   i612
        .long   i613
        .long   i614
        .long   i615
        .long   i616
        .long   i617
        .long   i618
        .long   i619
        .long   i620
        .long   i621
        .long   i622
        .long   i623
        .long   i624
        .long   i625
        .long   i626
        .long   i627
        .long   i628
        .long   i629
        .long   i630
        .long   i631
        .long   i632
        .long   i633
        .long   i634
        .long   i635
        .long   i636
        .long   i637
        .long   i638
        .long   i639
        .long   i640
        .long   i641
        .long   i642
        .long   i643
        .long   i644
        .long   i645
        .long   i646
        .long   i647
        .long   i648
        .long   i649
        .long   i650
        .long   i651
        .long   i652
        .long   i653
        .long   i654
        .long   i655
        .long   i656
        .long   i657
        .long   i658
        .long   i659
        .long   i660
        .long   i661
        .long   i662
        .long   i663
        .long   i664
        .long   i665
        .long   i666
        .long   i667
        .long   i668
        .long   i669
        .long   i670
        .long   i671
        .long   i672
        .long   i673
        .long   i674
        .long   i675
        .long   i676
        .long   i677
        .long   i678
        .long   i679
        .long   i680
        .long   i681
        .long   i682
        .long   i683
        .long   i684
        .long   i685
        .long   i686
        .long   i687
        .long   i688
        .long   i689
        .long   i690
        .long   i691
        .long   i692
        .long   i693
        .long   i694
        .long   i695
        .long   i696
        .long   i697
        .long   i698
        .long   i699
        .long   i700
        .long   i701
        .long   i702
        .long   i703
        .long   i704
        .long   i705
        .long   i706
        .long   i707
        .long   i708
        .long   i709
        .long   i710
        .long   i711
        .long   i712
        .long   i713
        .long   i714
        .long   i715
        .long   i716
        .long   i717
        .long   i718
        .long   i719
        .long   i720
        .long   i721
        .long   i722
        .long   i723
        .long   i724
        .long   i725
        .long   i726
        .long   i727
        .long   i728
        .long   i729
        .long   i730
        .long   i731
        .long   i732
        .long   i733
        .long   i734
        .long   i735
        .long   i736
        .long   i737
        .long   i738
        .long   i739
        .long   i740
        .long   i741
        .long   i742
        .long   i743
        .long   i744
        .long   i745
        .long   i746
        .long   i747
        .long   i748
        .long   i749
        .long   i750
        .long   i751
        .long   i752
        .long   i753
        .long   i754
        .long   i755
        .long   i756
        .long   i757
        .long   i758
        .long   i759
        .long   i760
        .long   i761
        .long   i762
        .long   i763
        .long   i764
        .long   i765
        .long   i766
        .long   i767
        .long   i768
        .long   i769
        .long   i770
        .long   i771
        .long   i772
        .long   i773
        .long   i774
        .long   i775
        .long   i776
        .long   i777
        .long   i778
        .long   i779
        .long   i780
        .long   i781
        .long   i782
        .long   i783
        .long   i784
        .long   i785
        .long   i786
        .long   i787
        .long   i788
        .long   i789
        .long   i790
        .long   i791
        .long   i792
        .long   i793
        .long   i794
        .long   i795
        .long   i796
        .long   i797
        .long   i798
        .long   i799
        .long   i800
        .long   i801
        .long   i802
        .long   i803
        .long   i804
        .long   i805
        .long   i806
        .long   i807
        .long   i808
        .long   i809
        .long   i810
        .long   i811
        .long   i812
        .long   i813
        .long   i814
        .long   i815
        .long   i816
        .long   i817
        .long   i818
        .long   i819
        .long   i820
        .long   i821
        .long   i822
        .long   i823
        .long   i824
        .long   i825
        .long   i826
        .long   i827
        .long   i828
        .long   i829
        .long   i830
        .long   i831
        .long   i832
        .long   i833
        .long   i834
        .long   i835
        .long   i836
        .long   i837
        .long   i838
        .long   i839
        .long   i840
        .long   i841
        .long   i842
        .long   i843
        .long   i844
        .long   i845
        .long   i846
        .long   i847
        .long   i848
        .long   i849
        .long   i850
        .long   i851
        .long   i852
        .long   i853
        .long   i854
        .long   i855
        .long   i856
        .long   i857
        .long   i858
        .long   i859
        .long   i860
        .long   i861
        .long   i862
        .long   i863
        .long   i864
        .long   i865
        .long   i866
        .long   i867
        .long   i868
        .long   i869
        .long   i870
        .long   i871
        .long   i872
        .long   i873
        .long   i874
        .long   i875
        .long   i876
        .long   i877
        .long   i878
        .long   i879
        .long   i880
        .long   i881
        .long   i882
        .long   i883
        .long   i884
        .long   i885
        .long   i886
        .long   i887
        .long   i888
        .long   i889
        .long   i890
        .long   i891
        .long   i892
        .long   i893
        .long   i894
        .long   i895
        .long   i896
        .long   i897
        .long   i898
        .long   i899
        .long   i900
        .long   i901
        .long   i902
        .long   i903
        .long   i904
        .long   i905
        .long   i906
        .long   i907
        .long   i908
        .long   i909
        .long   i910
        .long   i911
        .long   i912
        .long   i913
        .long   i914
        .long   i915
        .long   i916
        .long   i917
        .long   i918
        .long   i919
        .long   i920
        .long   i921
        .long   i922
        .long   i923
        .long   i924
        .long   i925
        .long   i926
        .long   i927
        .long   i928
        .long   i929
        .long   i930
        .long   i931
        .long   i932
        .long   i933
        .long   i934
        .long   i935
        .long   i936
        .long   i937
        .long   i938
        .long   i939
        .long   i940
        .long   i941
        .long   i942
        .long   i943
        .long   i944
        .long   i945
        .long   i946
        .long   i947
        .long   i948
        .long   i949
        .long   i950
        .long   i951
        .long   i952
        .long   i953
        .long   i954
        .long   i955
        .long   i956
        .long   i957
        .long   i958
        .long   i959
        .long   i960
        .long   i961
        .long   i962
        .long   i963
        .long   i964
        .long   i965
        .long   i966
        .long   i967
        .long   i968
        .long   i969
        .long   i970
        .long   i971
        .long   i972
        .long   i973
        .long   i974
        .long   i975
        .long   i976
        .long   i977
        .long   i978
        .long   i979
        .long   i980
        .long   i981
        .long   i982
        .long   i983
        .long   i984
        .long   i985
        .long   i986
        .long   i987
        .long   i988
        .long   i989
        .long   i990
        .long   i991
        .long   i992
        .long   i993
        .long   i994
        .long   i995
        .long   i996
        .long   i997
        .long   i998
        .long   i999
        .long   i1000
        .long   i1001
        .long   i1002
        .long   i1003
        .long   i1004
        .long   i1005
        .long   i1006
        .long   i1007
        .long   i1008
        .long   i1009
        .long   i1010
        .long   i1011
        .long   i1012
        .long   i1013
        .long   i1014
        .long   i1015
        .long   i1016
        .long   i1017
        .long   i1018
        .long   i1019
        .long   i1020
        .long   i1021
        .long   i1022
        .long   i1023
        .long   i1024
        .long   i1025
        .long   i1026
        .long   i1027
        .long   i1028
        .long   i1029
        .long   i1030
        .long   i1031
        .long   i1032
        .long   i1033
        .long   i1034
        .long   i1035
        .long   i1036
        .long   i1037
        .long   i1038
        .long   i1039
        .long   i1040
        .long   i1041
        .long   i1042
        .long   i1043
        .long   i1044
        .long   i1045
        .long   i1046
        .long   i1047
        .long   i1048
        .long   i1049
        .long   i1050
        .long   i1051
        .long   i1052
        .long   i1053
        .long   i1054
        .long   i1055
        .long   i1056
        .long   i1057
        .long   i1058
        .long   i1059
        .long   i1060
        .long   i1061
        .long   i1062
        .long   i1063
        .long   i1064
        .long   i1065
        .long   i1066
        .long   i1067
        .long   i1068
        .long   i1069
        .long   i1070
        .long   i1071
        .long   i1072
        .long   i1073
        .long   i1074
        .long   i1075
        .long   i1076
        .long   i1077
        .long   i1078
        .long   i1079
        .long   i1080
        .long   i1081
        .long   i1082
        .long   i1083
        .long   i1084
        .long   i1085
        .long   i1086
        .long   i1087
        .long   i1088
        .long   i1089
        .long   i1090
        .long   i1091
        .long   i1092
        .long   i1093
        .long   i1094
        .long   i1095
        .long   i1096
        .long   i1097
        .long   i1098
        .long   i1099
        .long   i1100
        .long   i1101
        .long   i1102
        .long   i1103
        .long   i1104
        .long   i1105
        .long   i1106
        .long   i1107
        .long   i1108
        .long   i1109
        .long   i1110
        .long   i1111
        .long   i1112
        .long   i1113
        .long   i1114
        .long   i1115
        .long   i1116
        .long   i1117
        .long   i1118
        .long   i1119
        .long   i1120
        .long   i1121
        .long   i1122
        .long   i1123
        .long   i1124
        .long   i1125
        .long   i1126
        .long   i1127
        .long   i1128
        .long   i1129
        .long   i1130
        .long   i1131
        .long   i1132
        .long   i1133
        .long   i1134
        .long   i1135
        .long   i1136
        .long   i1137
        .long   i1138
        .long   i1139
        .long   i1140
        .long   i1141
        .long   i1142
        .long   i1143
        .long   i1144
        .long   i1145
        .long   i1146
        .long   i1147
        .long   i1148
        .long   i1149
        .long   i1150
        .long   i1151
        .long   i1152
        .long   i1153
        .long   i1154
        .long   i1155
        .long   i1156
        .long   i1157
        .long   i1158
        .long   i1159
        .long   i1160
        .long   i1161
        .long   i1162
        .long   i1163
        .long   i1164
        .long   i1165
        .long   i1166
        .long   i1167
        .long   i1168
        .long   i1169
        .long   i1170
        .long   i1171
        .long   i1172
        .long   i1173
        .long   i1174
        .long   i1175
        .long   i1176
        .long   i1177
        .long   i1178
        .long   i1179
        .long   i1180
        .long   i1181
        .long   i1182
        .long   i1183
        .long   i1184
        .long   i1185
        .long   i1186
        .long   i1187
        .long   i1188
        .long   i1189
        .long   i1190
        .long   i1191
        .long   i1192
        .long   i1193
        .long   i1194
        .long   i1195
        .long   i1196
        .long   i1197
        .long   i1198
        .long   i1199
        .long   i1200
        .long   i1201
        .long   i1202
        .long   i1203
        .long   i1204
        .long   i1205
        .long   i1206
        .long   i1207
        .long   i1208
        .long   i1209
        .long   i1210
        .long   i1211
        .long   i1212
        .long   i1213
        .long   i1214
        .long   i1215
        .long   i1216
        .long   i1217
        .long   i1218
        .long   i1219
        .long   i1220
        .long   i1221
        .long   i1222
        .long   i1223
        .long   i1224
        .long   i1225
        .long   i1226
        .long   i1227
        .long   i1228
        .long   i1229
        .long   i1230
        .long   i1231
        .long   i1232
        .long   i1233
        .long   i1234
        .long   i1235
        .long   i1236
        .long   i1237
        .long   i1238
        .long   i1239
        .long   i1240
        .long   i1241
        .long   i1242
        .long   i1243
        .long   i1244
        .long   i1245
        .long   i1246
        .long   i1247
        .long   i1248
        .long   i1249
        .long   i1250
        .long   i1251
        .long   i1252
        .long   i1253
        .long   i1254
        .long   i1255
        .long   i1256
        .long   i1257
        .long   i1258
        .long   i1259
        .long   i1260
        .long   i1261
        .long   i1262
        .long   i1263
        .long   i1264
        .long   i1265
        .long   i1266
        .long   i1267
        .long   i1268
        .long   i1269
        .long   i1270
        .long   i1271
        .long   i1272
        .long   i1273
        .long   i1274
        .long   i1275
        .long   i1276
        .long   i1277
        .long   i1278
        .long   i1279
        .long   i1280
        .long   i1281
        .long   i1282
        .long   i1283
        .long   i1284
        .long   i1285
        .long   i1286
        .long   i1287
        .long   i1288
        .long   i1289
        .long   i1290
        .long   i1291
        .long   i1292
        .long   i1293
        .long   i1294
        .long   i1295
        .long   i1296
        .long   i1297
        .long   i1298
        .long   i1299
        .long   i1300
        .long   i1301
        .long   i1302
        .long   i1303
        .long   i1304
        .long   i1305
        .long   i1306
        .long   i1307
        .long   i1308
        .long   i1309
        .long   i1310
        .long   i1311
        .long   i1312
        .long   i1313
        .long   i1314
        .long   i1315
        .long   i1316
        .long   i1317
        .long   i1318
        .long   i1319
        .long   i1320
        .long   i1321
        .long   i1322
        .long   i1323
        .long   i1324
        .long   i1325
        .long   i1326
        .long   i1327
        .long   i1328
        .long   i1329
        .long   i1330
        .long   i1331
        .long   i1332
        .long   i1333
        .long   i1334
        .long   i1335
        .long   i1336
        .long   i1337
        .long   i1338
        .long   i1339
        .long   i1340
        .long   i1341
        .long   i1342
        .long   i1343
        .long   i1344
        .long   i1345
        .long   i1346
        .long   i1347
        .long   i1348
        .long   i1349
        .long   i1350
        .long   i1351
        .long   i1352
        .long   i1353
        .long   i1354
        .long   i1355
        .long   i1356
        .long   i1357
        .long   i1358
        .long   i1359
        .long   i1360
        .long   i1361
        .long   i1362
        .long   i1363
        .long   i1364
        .long   i1365
        .long   i1366
        .long   i1367
        .long   i1368
        .long   i1369
        .long   i1370
        .long   i1371
        .long   i1372
        .long   i1373
        .long   i1374
        .long   i1375
        .long   i1376
        .long   i1377
        .long   i1378
        .long   i1379
        .long   i1380
        .long   i1381
        .long   i1382
        .long   i1383
        .long   i1384
        .long   i1385
        .long   i1386
