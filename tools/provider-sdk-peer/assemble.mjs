// Reads {"protocol": …, "reads": [base64 …], "delayMs": n} on standard input, hands the bytes to the
// provider's official SDK as the body of a streamed answer (one read after another, with the
// delay between them), and prints {"text": …, "reasoning": …}: what the SDK assembles.
// Protocols: openAIChat, openAIResponses, anthropicMessages, geminiGenerate, geminiInteractions.

import Anthropic from '@anthropic-ai/sdk';
import { GoogleGenAI } from '@google/genai';
import OpenAI from 'openai';

const input = JSON.parse(await new Promise((resolve) => {
    let text = '';
    process.stdin.setEncoding('utf8');
    process.stdin.on('data', (piece) => { text += piece; });
    process.stdin.on('end', () => resolve(text));
}));
const reads = input.reads.map((read) => new Uint8Array(Buffer.from(read, 'base64')));
const delayMs = input.delayMs ?? 1;

// Every request the SDK makes is answered with the recorded bytes; nothing leaves the machine.
const recordedFetch = async () => {
    let next = 0;
    const body = new ReadableStream({
        async pull(controller) {
            if (next >= reads.length) {
                controller.close();
                return;
            }
            await new Promise((resolve) => setTimeout(resolve, delayMs));
            controller.enqueue(reads[next++]);
        },
    });
    return new Response(body, { status: 200, headers: { 'content-type': 'text/event-stream' } });
};

const baseURL = 'http://127.0.0.1:9/v1';
let text = '';
let reasoning = '';

switch (input.protocol) {
case 'openAIChat': {
    const client = new OpenAI({ apiKey: 'test', baseURL, fetch: recordedFetch, maxRetries: 0 });
    const stream = client.beta.chat.completions.stream({ model: 'm', messages: [{ role: 'user', content: 'hi' }] });
    const completion = await stream.finalChatCompletion();
    const message = completion.choices[0]?.message ?? {};
    text = (message.content ?? '') + (message.refusal ?? '');
    break;
}
case 'openAIResponses': {
    const client = new OpenAI({ apiKey: 'test', baseURL, fetch: recordedFetch, maxRetries: 0 });
    const stream = client.responses.stream({ model: 'm', input: 'hi' });
    stream.on('response.reasoning_summary_text.delta', (event) => { reasoning += event.delta; });
    const response = await stream.finalResponse();
    for (const item of response.output) {
        if (item.type !== 'message') continue;
        for (const part of item.content) {
            if (part.type === 'output_text') text += part.text;
            if (part.type === 'refusal') text += part.refusal;
        }
    }
    break;
}
case 'anthropicMessages': {
    const client = new Anthropic({ apiKey: 'test', baseURL, fetch: recordedFetch, maxRetries: 0 });
    const stream = client.messages.stream({ model: 'm', max_tokens: 16, messages: [{ role: 'user', content: 'hi' }] });
    const message = await stream.finalMessage();
    for (const block of message.content) {
        if (block.type === 'text') text += block.text;
        if (block.type === 'thinking') reasoning += block.thinking;
    }
    break;
}
case 'geminiGenerate': {
    globalThis.fetch = recordedFetch;
    const ai = new GoogleGenAI({ apiKey: 'test', httpOptions: { baseUrl: 'http://127.0.0.1:9' } });
    const stream = await ai.models.generateContentStream({ model: 'm', contents: 'hi' });
    for await (const chunk of stream) {
        for (const part of chunk.candidates?.[0]?.content?.parts ?? []) {
            if (typeof part.text !== 'string') continue;
            if (part.thought) reasoning += part.text;
            else text += part.text;
        }
    }
    break;
}
case 'geminiInteractions': {
    // The Interactions client exists from @google/genai 1.33 on, which declares Node.js 20 for
    // its uploads (the global File); on Node.js 18 the SDK's own advice supplies it.
    globalThis.File ??= (await import('node:buffer')).File;
    globalThis.fetch = recordedFetch;
    const { GoogleGenAI: InteractionsGenAI } = await import('google-genai-interactions');
    const ai = new InteractionsGenAI({ apiKey: 'test', httpOptions: { baseUrl: 'http://127.0.0.1:9' } });
    const stream = await ai.interactions.create({ model: 'm', input: 'hi', stream: true });
    for await (const event of stream) {
        if (event.event_type !== 'step.delta') continue;
        if (event.delta.type === 'text') text += event.delta.text;
        if (event.delta.type === 'thought_summary') reasoning += event.delta.content?.text ?? '';
    }
    break;
}
default:
    throw new Error(`unknown protocol ${input.protocol}`);
}
process.stdout.write(JSON.stringify({ text, reasoning }));
