(*** MAIN # FILE "main.pas" ***)
program Hello;
begin
  (*** BODY ***)
  WriteLn('Hello')
  (*** ENDOF BODY ***)
end.
(*** ENDOF MAIN ***)
